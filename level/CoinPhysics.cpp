/*
 * Lets a thrown coin bounce off the ground and settles it once the bounces die out. Trigger
 * messages keep groundContacts_, the number of ground colliders touched, and each entry leads to
 * GroundContact, which reverses the fall or lands the coin. fixedUpdate catches the bounce that
 * never leaves the ground, since no new entry would come for it. Land then stops the body and
 * starts the delay after which the coin is removed.
 */
#include "level/CoinPhysics.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Template.h"
#include "platform/physics/Collider2D.h"

namespace tobrin {
using namespace platform;

namespace {

// Where the project's layer table is absent (tests that never load it).
constexpr int kBlockFloorLayer = 10;
constexpr int kObstacleLayer = 11;
constexpr int kPlatformLayer = 14;

}  // namespace

void CoinPhysics::registerType() {
    ComponentRegistry::add<CoinPhysics>("CoinPhysics");
}

bool CoinPhysics::IsGround(int layer) {
    return layer == Layers::nameToLayer("Ground", kBlockFloorLayer) ||
           layer == Layers::nameToLayer("Obstacle", kObstacleLayer) ||
           layer == Layers::nameToLayer("Platform", kPlatformLayer);
}

void CoinPhysics::awake() {
    if (!coin)
        coin = gameObject()->getComponent<Coin>();
    onMessage("OnTriggerEnter2D", [this](const std::any& arg) {
        Collider2D* other = Collider2D::fromMessage(arg);
        if (!other || !IsGround(other->gameObject()->layer()))
            return;
        ++groundContacts_;
        GroundContact();
    });
    onMessage("OnTriggerExit2D", [this](const std::any& arg) {
        Collider2D* other = Collider2D::fromMessage(arg);
        // The zero check keeps an exit without a counted entry from driving the count negative.
        if (!other || !IsGround(other->gameObject()->layer()) || groundContacts_ == 0)
            return;
        if (--groundContacts_ == 0)
            bouncedInside_ = false;
    });
}

Rigidbody2D* CoinPhysics::body() {
    // A fountain gives the coin its body after the coin woke.
    if (!rb)
        rb = gameObject()->getComponent<Rigidbody2D>();
    return rb.get();
}

void CoinPhysics::GroundContact() {
    Rigidbody2D* b = body();
    if (!b || landed_)
        return;
    const Vec2 v = b->velocity();
    if (std::abs(v.y) < kRestSpeed) {
        Land();
    } else if (v.y <= 0) {
        // A fall at -8 leaves at 4. A coin already rising is left alone, so that touching a second
        // collider does not turn it back down.
        b->setVelocity({v.x, v.y * kBounce});
        bouncedInside_ = true;
    }
}

void CoinPhysics::fixedUpdate() {
    // A bounce too weak to clear the ground falls back into it: that is a landing too.
    Rigidbody2D* b = bouncedInside_ && !landed_ ? body() : nullptr;
    if (b && b->simulated() && b->velocity().y <= 0)
        Land();
}

void CoinPhysics::Land() {
    landed_ = true;
    if (Rigidbody2D* b = body())
        b->setSimulated(false);
    if (gameObject()->activeInHierarchy())
        startRoutine(Vanish());
}

Routine CoinPhysics::Vanish() {
    co_await wait::seconds(kVanishSeconds);
    // DestoyCoin does nothing for a coin picked up during the wait.
    if (Coin* c = coin.get())
        c->DestoyCoin();
}

}  // namespace tobrin
