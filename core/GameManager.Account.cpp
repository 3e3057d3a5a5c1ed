// The run manager's account operations and its part in the server-state watch.
#include "core/GameManager.h"
#include "core/GameManager.Shared.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"

namespace tobrin {
using namespace platform;
using namespace game_manager;

void GameManager::onEnable() {
    if (instance.get() != this)
        return;
    FirebaseManager::runManagerLogout = [] {
        if (GameManager* gm = GameManager::instance.get())
            gm->LogoutAccount(false);
    };
}

void GameManager::onDisable() {
    if (instance.get() != this)
        return;
    FirebaseManager::runManagerLogout = nullptr;
    if (FirebaseManager* backend = FirebaseManager::instance.get())
        backend->UnsubscribeExits();
}

void GameManager::SubscribeServerExits() {
    if (FirebaseManager* backend = FirebaseManager::instance.get())
        backend->SubscribeExits([] {
            if (GameManager* gm = GameManager::instance.get())
                gm->ForceLogout();
        });
}

void GameManager::LogoutAccount(bool hard) {
    // One logout per visit of the scene: a second exit during the fade changes nothing.
    if (loggingOut_)
        return;
    loggingOut_ = true;
    Log::info(std::string("logout (") + (hard ? "hard" : "soft") + ")");
    DataManager* dm = DataManager::instance.get();
    FirebaseManager* backend = FirebaseManager::instance.get();
    if (hard && dm) {
        dm->localData.userEmail.clear();
        dm->localData.userPassword.clear();
        dm->Local_Save();
    }
    // Before the account is forgotten: its unsaved documents are kept for its next sign-in.
    if (dm)
        dm->ForgetAccount();
    if (backend)
        backend->user.reset();
    if (backend && backend->auth) {
        if (hard)
            backend->auth->signOut();
        else
            backend->auth->forget();  // the stored session signs the same account in again
    }
    if (backend)
        backend->UnsubscribeExits();
    // The run stands still behind the fade: a run that ended now would add its earnings to
    // the reset record and ask to save it over the account's.
    inGame = false;
    Time::setTimeScale(0);
    if (SceneController* sc = scenes())
        sc->FadeAndLoadScene("Login");
}

}  // namespace tobrin
