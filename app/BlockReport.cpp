/*
 * Tallies, per block name, how often the runner entered a block and what ended the run there.
 * Frame by frame, observe() moves the current block along and keeps the latest hazard with its
 * time. death() reads that state afterwards, so it depends on the observe() calls before it, and
 * table() turns the rows into JSON.
 */
#include "app/BlockReport.h"

#include "core/GameManager.h"
#include "level/Block.h"
#include "level/BlockManager.h"
#include "level/Obstacle.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "player/PlayerController.h"

namespace tobrin {
using namespace platform;

namespace {

constexpr float kSlowDownSeen = 0.4f;  // a speed drop in one frame bigger than the run's own

}  // namespace

GameObject* BlockReport::blockUnderRunner(float x) const {
    BlockManager* b = BlockManager::instance.get();
    GameObject* c = b ? b->blockContainer.get() : nullptr;
    if (!c)
        return nullptr;
    for (size_t i = 0; i < c->childCount(); ++i) {
        GameObject* g = c->child(i);
        const Block* block = g->getComponent<Block>();
        const float w = block ? block->width : 20;
        const float cx = g->transform().position().x;
        // Half-open, so neighbours sharing an edge never both match: width 20 centred at 40 covers
        // 30 up to, but not including, 50.
        if (x >= cx - w / 2 && x < cx + w / 2)
            return g;
    }
    return nullptr;
}

void BlockReport::blame(const std::string& cause) {
    cause_ = cause;
    // A repeated hazard restarts the memory window, which therefore runs from the last contact.
    causeTime_ = Time::time();
}

void BlockReport::observe(uint64_t frame) {
    GameManager* gm = GameManager::instance.get();
    PlayerController* r = PlayerController::instance.get();
    if (!gm || !r || !gm->inGame)
        return;
    const Vec3 p = r->transform().position();
    // Compares objects, not names, so two blocks of the same name in a row count as two visits.
    // Over a gap the last block stays current, and a fall is charged to it.
    if (GameObject* g = blockUnderRunner(p.x); g && g != current_.get()) {
        current_ = g;
        currentName_ = g->name();
        ++rows_[currentName_].visits;
        path_.push_back({{"block", currentName_}, {"frame", frame}});
    }
    // What may have put him within the horde's reach.
    if (gm->stats.minesExploded != lastMines_) {
        lastMines_ = gm->stats.minesExploded;
        blame("mine");
    }
    if (r->fronted) {
        std::vector<Collider2D*> found;
        Physics2D::overlapBoxAll({p.x + 0.6f, p.y + 0.9f}, {0.6f, 1.4f}, 0, LayerMask::all(),
                                 found);
        for (Collider2D* c : found)
            if (Obstacle* o = c->gameObject()->getComponentInParent<Obstacle>();
                o && !o->Impacted() && !c->isTrigger()) {
                blame("obstacle");
                break;
            }
    }
    // A drop from 8.0 to 7.5 counts, one from 8.0 to 7.7 does not.
    if (!r->pushing && lastSpeed_ - r->velocityH > kSlowDownSeen && cause_ != "mine")
        blame("zombie");
    lastSpeed_ = r->velocityH;
}

void BlockReport::death(bool fell) {
    if (currentName_.empty())
        return;
    Row& row = rows_[currentName_];
    ++row.deaths;
    std::string cause = "horde";
    // A fall outranks any remembered hazard. Otherwise, a mine at 10 s is named for a death at
    // 13.5 s but not at 14.5 s.
    if (fell)
        cause = "fall";
    else if (causeTime_ >= 0 && Time::time() - causeTime_ <= kCauseMemory)
        cause = "horde after " + cause_;
    ++row.causes[cause];
}

nlohmann::ordered_json BlockReport::table() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& [name, row] : rows_) {
        nlohmann::ordered_json causes = nlohmann::ordered_json::object();
        for (const auto& [cause, n] : row.causes)
            causes[cause] = n;
        out.push_back(
            {{"block", name}, {"visits", row.visits}, {"deaths", row.deaths}, {"causes", causes}});
    }
    return out;
}

}  // namespace tobrin
