/*
 * Fires the same look-back trigger on the friend's animator and on the runner's, skipping
 * whichever is absent.
 */
#include "boot/AnimIntroTobrin.h"

#include "core/GameManager.h"
#include "player/PlayerController.h"
#include "player/TobrinFollower_Friend.h"

namespace tobrin {

void AnimIntroTobrin::LookBack() {
    ++lookBacks;
    // An empty reference is looked up again on the next call.
    if (!anim)
        if (PlayerController* runner = PlayerController::instance.get())
            anim = runner->firstAnimator();
    GameManager* gm = GameManager::instance.get();
    if (gm && gm->currentFriend && gm->currentFriend->anim)
        gm->currentFriend->anim->setTrigger("Look Back");
    if (platform::Animator* a = anim.get())
        a->setTrigger("Look Back");
}

}  // namespace tobrin
