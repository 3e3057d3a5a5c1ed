#include "ui/SocialMenus.h"

#include "economy/StoreManager.h"
#include "platform/base/Log.h"
#include "platform/core/Template.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiInputField.h"
#include "platform/ui/UiText.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "ui/FriendsListContent.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"
#include "ui/LeaderboardContent.h"
#include "ui/ProfileAvatarContent.h"
#include "ui/Registration.h"
#include "ui/TranslateText.h"

namespace tobrin {
using namespace platform;

namespace {

void show(GameObject* g, bool on) {
    if (g && g->activeSelf() != on)
        g->setActive(on);
}

void write(GameObject* g, const std::string& text) {
    if (UiText* t = g ? g->getComponent<UiText>() : nullptr)
        t->text = text;
}

bool shown(const char* name) {
    GameObject* g = mini_panel::Part(name);
    return g && g->activeSelf();
}

// Whether the account operations' error lines are this panel's (the intro lends its own).
bool lentErrors = false;

// The account operations name the field an error belongs to; the shown pop-up has the line.
void accountError(const std::string& field, const std::string& key) {
    const char* text = nullptr;
    if (shown("registerPanel"))
        text = field == "username"   ? "registerUsernameError"
               : field == "password" ? "registerPasswordError"
                                     : "registerEmailError";
    else if (shown("usernamePanel"))
        text = "usernameError";
    else if (shown("passwordChangePanel"))
        text = "passwordChangeError";
    if (text)
        mini_panel::Error(text, key);
    else
        Log::info("account: " + key);
}

}  // namespace

void MiniPanelView::registerTypes() {
    ComponentRegistry::add<MiniPanelView>("MiniPanelView");
}

void RegisterSocialTypes() {
    LeaderboardContent::registerTypes();
    FriendsListContent::registerTypes();
    MiniPanelView::registerTypes();
    ProfileAvatarContent::registerTypes();
}

void MiniPanelView::awake() {
    if (!FirebaseManager::textError) {
        FirebaseManager::textError = &accountError;
        lentErrors = true;
    }
}

void MiniPanelView::onDestroy() {
    if (lentErrors) {
        FirebaseManager::textError = nullptr;
        lentErrors = false;
    }
}

void MiniPanelView::onDisable() {
    if (confirmationShown_)
        show(mini_panel::Part("itemBuyPopupPanel"), false);
    if (hatErrorShown_)
        show(mini_panel::Part("hatErrorPanel"), false);
    confirmationShown_ = hatErrorShown_ = false;
}

void MiniPanelView::lateUpdate() {
    const StoreManager* store = StoreManager::instance.get();
    const bool confirmation = store && store->ConfirmationOpen();
    const bool hatError = store && store->HatErrorOpen();
    if (confirmation) {
        GameObject* self = gameObject();
        write(Ui::findObject(self, "buyingBubbleText"), store->BuyingBubbleText());
        if (UiText* price = Ui::find<UiText>(self, "confirmationPriceText")) {
            price->text = store->ConfirmationPriceText();
            price->color = store->ConfirmationPriceColor();
        }
        show(Ui::findObject(self, "buyGoldButton"), store->ConfirmationForGold());
        show(Ui::findObject(self, "buyGemsButton"), !store->ConfirmationForGold());
    }
    // The store's pop-ups come and go with the store's state; only changes are applied.
    if (confirmation != confirmationShown_) {
        confirmationShown_ = confirmation;
        if (confirmation)
            mini_panel::Show("itemBuyPopupPanel");
        else
            show(mini_panel::Part("itemBuyPopupPanel"), false);
    }
    if (hatError != hatErrorShown_) {
        hatErrorShown_ = hatError;
        if (hatError)
            mini_panel::Show("hatErrorPanel");
        else
            show(mini_panel::Part("hatErrorPanel"), false);
    }
}

namespace mini_panel {

GameObject* Part(const char* name) {
    HUDButtons* menu = HUDButtons::miniPanelInstance.get();
    return menu ? Ui::findObject(menu->gameObject(), name) : nullptr;
}

void Show(const char* popup) {
    if (HUD_Manager* hud = HUD_Manager::instance.get())
        hud->MiniPanelState(true);
    for (const char* p : kPopups)
        show(Part(p), std::string(p) == popup);
}

void Hide(const char* popup, bool close) {
    if (close)
        if (HUD_Manager* hud = HUD_Manager::instance.get())
            hud->MiniPanelState(false);
    show(Part(popup), false);
}

void Error(const char* text, const std::string& key) {
    HUD_Manager* hud = HUD_Manager::instance.get();
    GameObject* line = Part(text);
    if (hud && line)
        hud->startRoutine(hud->TextError(Ref<GameObject>(line), key));
}

std::string FieldText(const char* field) {
    HUDButtons* menu = HUDButtons::miniPanelInstance.get();
    UiInputField* f = menu ? Ui::find<UiInputField>(menu->gameObject(), field) : nullptr;
    return f ? f->text() : std::string();
}

namespace {
void clearError(const char* text) {
    if (GameObject* g = Part(text)) {
        if (TranslateText* t = g->getComponent<TranslateText>())
            t->textTag.clear();
        write(g, "");
    }
}
}  // namespace

void SummonRegister() {
    Show("registerPanel");
    for (const char* e : {"registerEmailError", "registerUsernameError", "registerPasswordError"})
        clearError(e);
}

void CallRegister() {
    const std::string email = FieldText("registerEmailField");
    const std::string username = FieldText("registerUsernameField");
    const std::string password = FieldText("registerPasswordField");
    if (!email.empty() && !username.empty() && !password.empty()) {
        if (FirebaseManager* fm = FirebaseManager::instance.get())
            fm->startRoutine(fm->CheckAccountAvailability(email, username, password));
        return;
    }
    if (email.empty())
        Error("registerEmailError", "field_empty_error");
    if (username.empty())
        Error("registerUsernameError", "field_empty_error");
    if (password.empty())
        Error("registerPasswordError", "field_empty_error");
}

void SummonUsernameChange() {
    Show("usernamePanel");
    if (GameObject* b = Part("changeUsernameButton"))
        if (UiButton* button = b->getComponent<UiButton>())
            button->interactable = true;
    clearError("usernameError");
    HUDButtons* menu = HUDButtons::miniPanelInstance.get();
    if (UiInputField* f =
            menu ? Ui::find<UiInputField>(menu->gameObject(), "usernameField") : nullptr)
        if (const DataManager* dm = DataManager::instance.get())
            f->setText(dm->firebaseGameData.username, false);
}

namespace {
// The change, then the button stays off once the name was taken.
Routine changeUsername(std::string name) {
    FirebaseManager* fm = FirebaseManager::instance.get();
    if (!fm)
        co_return;
    co_await fm->ChangeUsername(std::move(name));
    if ((fm = FirebaseManager::instance.get()) &&
        fm->accountStep == FirebaseManager::AccountStep::Done)
        if (GameObject* b = Part("changeUsernameButton"))
            if (UiButton* button = b->getComponent<UiButton>())
                button->interactable = false;
}
}  // namespace

void CallUsernameChange() {
    const std::string name = FieldText("usernameField");
    if (name.empty()) {
        Error("usernameError", "field_empty_error");
        return;
    }
    if (FirebaseManager* fm = FirebaseManager::instance.get())
        fm->startRoutine(changeUsername(name));
}

void CloseUsernameChange() {
    Hide("usernamePanel");
    show(Part("registerPanel"), false);
}

void CloseRegisterAndUsernameChange() {
    CloseUsernameChange();
    if (HUD_Manager* hud = HUD_Manager::instance.get())
        hud->ProfileState(false);
}

void SummonPasswordChange() {
    Show("passwordChangePanel");
    clearError("passwordChangeError");
}

void CallPasswordChange() {
    const std::string password = FieldText("passwordChangeField");
    if (password.empty()) {
        Error("passwordChangeError", "field_empty_error");
        return;
    }
    if (!FirebaseManager::CheckPasswordAvailability(password)) {
        Error("passwordChangeError", "password_error_a");
        return;
    }
    if (FirebaseManager* fm = FirebaseManager::instance.get())
        fm->startRoutine(fm->UpdatePassword(password));
    Hide("passwordChangePanel");
}

void SummonAccountDelete() {
    Show("popupDeleteAccountMenu");
}

void DeleteYes() {
    if (FirebaseManager* fm = FirebaseManager::instance.get())
        fm->startRoutine(fm->DeleteAccount());
}

void DeleteNo() {
    Hide("popupDeleteAccountMenu");
}

}  // namespace mini_panel

}  // namespace tobrin
