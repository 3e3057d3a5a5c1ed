#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace tobrin {

// On the mini panel's panel: shows the store's purchase confirmation and hat error while the
// store has them open (with the store's bubble and price texts), and lends the account
// operations the panel's error lines while the panel exists.
class MiniPanelView : public platform::Component {
public:
    PLATFORM_COMPONENT(MiniPanelView, platform::Component)

    void awake() override;
    void onDestroy() override;
    // A closed panel forgets the store's pop-ups: the next opening shows them afresh.
    void onDisable() override;
    void lateUpdate() override;

    static void registerTypes();

private:
    bool confirmationShown_ = false;
    bool hatErrorShown_ = false;
};

// The mini panel's pop-ups: each is shown alone, opening the mini panel.
namespace mini_panel {

// The pop-ups, by object name.
inline constexpr const char* kPopups[] = {
    "itemBuyPopupPanel", "hatErrorPanel",       "avatarPopupPanel",      "registerPanel",
    "usernamePanel",     "passwordChangePanel", "popupDeleteAccountMenu"};

platform::GameObject* Part(const char* name);
// Opens the mini panel with `popup` the only pop-up shown.
void Show(const char* popup);
// Hides `popup`; closes the mini panel too when `close`.
void Hide(const char* popup, bool close = true);
// A translated error line (its key) for three seconds on the panel's text `text`.
void Error(const char* text, const std::string& key);
std::string FieldText(const char* field);

// Conversion of an anonymous account, user-name change, password change, deletion.
void SummonRegister();
void CallRegister();
void SummonUsernameChange();
void CallUsernameChange();
void CloseUsernameChange();
void CloseRegisterAndUsernameChange();
void SummonPasswordChange();
void CallPasswordChange();
void SummonAccountDelete();
void DeleteYes();
void DeleteNo();

}  // namespace mini_panel

}  // namespace tobrin
