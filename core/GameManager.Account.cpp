// The run manager's account operations and its part in the server-state watch.
#include "core/GameManager.h"
#include "audio/SoundManager.h"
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

Routine GameManager::SetMenuScene() {
    if (DataManager* dm = DataManager::instance.get()) {
        dm->localData.userEmail.clear();
        dm->localData.userPassword.clear();
        dm->Local_Save();
    }
    co_await wait::realSeconds(0.5f);
    if (SceneController* sc = scenes())
        sc->FadeAndLoadScene("Login");
}

void GameManager::ChangePassword() {
    FirebaseManager* backend = FirebaseManager::instance.get();
    if (backend && backend->user && !backend->user->email.empty())
        backend->SendPasswordResetEmail(backend->user->email);
    else
        Log::warning("ChangePassword: no signed-in address to send the mail to");
    if (HUD_Manager* h = hud()) {
        h->MiniPanelState(true);
        if (GameObject* page = h->Element("Mini Panel", "passwordChangePanel"))
            page->setActive(true);
    }
}

void GameManager::UpdateUsername(const std::string& newUsername) {
    if (DataManager* dm = DataManager::instance.get()) {
        dm->firebaseGameData.username = newUsername;
        dm->saveGame = true;
    }
}

namespace {

LocalData* deviceSettings() {
    DataManager* dm = DataManager::instance.get();
    return dm ? &dm->localData : nullptr;
}

void saveSettings() {
    if (DataManager* dm = DataManager::instance.get())
        dm->Local_Save();
}

}  // namespace

void GameManager::CallSfxToggle(bool state) {
    if (LocalData* l = deviceSettings())
        l->sfxOn = state;
    saveSettings();
}

void GameManager::CallMusicToggle(bool state) {
    if (LocalData* l = deviceSettings())
        l->musicOn = state;
    saveSettings();
    // The music's volume follows the setting once music plays (the music manager has none yet).
}

void GameManager::CallVoiceToggle(bool state) {
    if (LocalData* l = deviceSettings())
        l->voicesOn = state;
    saveSettings();
}

void GameManager::Call_UIButtonPress() {
    if (SoundManager* s = SoundManager::instance.get())
        s->PlaySound("HudButtonPress", 1, 0);
}

}  // namespace tobrin
