#include "services/DataManager.h"

#include <algorithm>

#include "boot/AssetBundle_Manager.h"
#include "economy/AchievementsManager.h"
#include "platform/base/Log.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "platform/io/Bundle.h"
#include "platform/io/Files.h"
#include "platform/io/Paths.h"
#include "services/FirebaseManager.h"
#include "services/Rijndael.h"
#include "services/SaveFileSettings.h"

namespace tobrin {

using platform::Log;

void DataManager::awake() {
    if (!platform::claimInstance(instance, this, platform::InstancePolicy::KeepFirstDestroyLater))
        return;
    Local_Load();
    Log::info(std::string("Device recognized *") + DeviceName(GetDevice()) + "*");
}

std::string DataManager::pathOf(const std::string& file) const {
    return platform::Paths::dataFolder() + "/" + file;
}

bool DataManager::OfflineRecord() {
    return FirebaseManager::IsOffline() || !backendKeepsGameRecord;
}

std::optional<std::vector<uint8_t>> DataManager::fileBytes(const records::Json& json) {
    // Text that is not valid UTF-8 (a typed name, a damaged field) is written with
    // replacement characters rather than failing the save.
    return Rijndael::Encrypt(json.dump(-1, ' ', false, records::Json::error_handler_t::replace),
                             savefile::kKey);
}

bool DataManager::saveRecord(const records::Json& json, const std::string& file) {
    auto bytes = fileBytes(json);
    if (!bytes)
        return false;
    const std::string path = pathOf(file);
    // What the after-frame saves still have to write of this file is older than these bytes.
    writer_.takeOver(path);
    ReportFinishedSaves();
    std::string error;
    if (!platform::Files::writeAtomic(path, *bytes, &error)) {
        Log::error(error);
        return false;
    }
    return true;
}

template <class R>
DataManager::Loaded DataManager::loadRecord(R& into, const std::string& file) {
    const std::string path = pathOf(file);
    if (!platform::Files::present(path))
        return Loaded::Missing;
    std::string error;
    auto bytes = platform::Files::readAll(path, &error, kMaxFileBytes);
    if (!bytes) {
        Log::error(error);
        return Loaded::Unreadable;
    }
    const std::string text = Rijndael::Decrypt(*bytes, savefile::kKey);
    R loaded;
    if (!records::parse(loaded, text, &error)) {
        Log::error(file + " holds no readable record: " + (text.empty() ? "no text" : error));
        return Loaded::Unreadable;
    }
    into.Set(loaded);
    return Loaded::Read;
}

bool DataManager::keepAside(const std::string& file) {
    std::string error;
    if (auto kept = platform::Files::moveAside(pathOf(file), "bad", &error)) {
        Log::warning("the unreadable " + file + " is kept as " + *kept);
        return true;
    }
    Log::error(error);
    return false;
}

void DataManager::Local_Save() {
    if (readOnly)
        return;
    // Each file is replaced in one step: a failure leaves the previous file whole.
    if (!saveRecord(localData.toJson(), fileName)) {
        Log::error("LOCAL SAVE ERROR");
        return;
    }
    if (OfflineRecord()) {
        if (offlineFileHeld_) {
            Log::error(offlineFileName + " could not be read nor kept aside: it is not replaced");
            Log::error("LOCAL SAVE ERROR");
            return;
        }
        if (!saveRecord(firebaseGameData.toJson(), offlineFileName)) {
            Log::error("LOCAL SAVE ERROR");
            return;
        }
    }
    Log::info("LOCAL SAVE SUCCSESFUL");
}

void DataManager::Local_Load() {
    // The files are read (and a bad one moved aside) only once every save has reached them.
    writer_.waitAll();
    ReportFinishedSaves();
    switch (loadRecord(localData, fileName)) {
        case Loaded::Read:
            Log::info("LOCAL LOAD SUCCSESFUL");
            break;
        case Loaded::Unreadable:
            // The defaults stay; the next save writes a new file beside the kept one.
            keepAside(fileName);
            break;
        case Loaded::Missing: {
            AssetBundle_Manager* bundles = AssetBundle_Manager::instance.get();
            if (!bundles)
                if (platform::GameObject* go = platform::GameObject::find("Asset Bundle Manager"))
                    bundles = go->getComponent<AssetBundle_Manager>();
            if (bundles)
                localData.qualitySettings = bundles->GetDeviceQuality();
            else
                Log::warning("no asset bundle manager: the quality level keeps its default");
            Log::info("LOCAL PATH DOES NOT EXIST");
            break;
        }
    }
    if (!OfflineRecord())
        return;

    switch (loadRecord(firebaseGameData, offlineFileName)) {
        case Loaded::Read:
            offlineFileHeld_ = false;
            return;
        case Loaded::Unreadable:
            // The player's coins, skins and progress may still be recovered from the file: it
            // is kept, and while it cannot be moved nothing overwrites it.
            offlineFileHeld_ = !keepAside(offlineFileName);
            Log::error("LOCAL LOAD ERROR");
            return;
        case Loaded::Missing:
            break;
    }
    Log::info("LOCAL PATH DOES NOT EXIST");
    offlineFileHeld_ = false;
    firebaseGameData.Set(defaultData);
    RepairGameRecord(firebaseGameData);
    Local_Save();
}

void DataManager::lateUpdate() {
    SaveRequested();
}

void DataManager::onDestroy() {
    // A save asked for after the last frame's saves (the end of a run in the last frame the
    // program plays) is carried out before the program ends.
    if (instance.get() == this) {
        SaveRequested();
        // What the backend has not got is sent at the next start.
        if (AnyUnsaved())
            WritePendingFile();
    }
    writer_.waitAll();
    ReportFinishedSaves();
}

// The records are copied here, at the frame's end; the writer's thread turns them into bytes and
// writes them. The outcome is logged at a later frame's end.
void DataManager::SaveRequested() {
    ReportFinishedSaves();
    PollSaves();
    // Each document at most once, in this order.
    if (saveGame) {
        saveGame = false;
        ++gameSavesDone;
        SaveGame();
    }
    if (saveDaily) {
        saveDaily = false;
        AskSave(Document::Daily);
    }
    if (saveSocial) {
        saveSocial = false;
        AskSave(Document::Social);
    }
    SendDue();
}

void DataManager::QueueLocalSave() {
    // The frame copies the records; the writer's thread turns them into enciphered bytes (a
    // few hundred microseconds the frame would otherwise pay at every save).
    auto encode = [](const records::Json& json,
                     std::string& error) -> std::optional<std::vector<uint8_t>> {
        return Rijndael::Encrypt(json.dump(-1, ' ', false, records::Json::error_handler_t::replace),
                                 savefile::kKey, error);
    };
    PendingSave save;
    save.tickets.push_back(
        writer_.write(pathOf(fileName), [settings = localData, encode](std::string& error) {
            return encode(settings.toJson(), error);
        }));
    if (offlineFileHeld_) {
        save.offlineError =
            offlineFileName + " could not be read nor kept aside: it is not replaced";
    } else {
        save.tickets.push_back(writer_.write(
            pathOf(offlineFileName), [record = firebaseGameData, encode](std::string& error) {
                return encode(record.toJson(), error);
            }));
    }
    pendingSaves_.push_back(std::move(save));
}

void DataManager::ReportFinishedSaves() {
    // Never waits for the writer's thread: a frame end that finds it holding its queue reports
    // at a later one (after a waitAll or takeOver every outcome is here).
    for (platform::FileWriter::Result& r : writer_.pollResults())
        finished_[r.ticket] = std::move(r);
    using Outcome = platform::FileWriter::Outcome;
    while (!pendingSaves_.empty()) {
        const PendingSave& save = pendingSaves_.front();
        if (!std::all_of(save.tickets.begin(), save.tickets.end(),
                         [&](uint64_t t) { return finished_.count(t) > 0; }))
            return;
        bool failed = false, replaced = false;
        for (uint64_t t : save.tickets) {
            const platform::FileWriter::Result& r = finished_[t];
            if (r.outcome == Outcome::Failed) {
                Log::error(r.error);
                failed = true;
            }
            replaced = replaced || r.outcome == Outcome::Replaced;
            finished_.erase(t);
        }
        if (save.offlineError) {
            if (!save.offlineError->empty())
                Log::error(*save.offlineError);
            failed = true;
        }
        // A save some of whose bytes a newer save replaced is told by that newer save.
        if (failed)
            Log::error("LOCAL SAVE ERROR");
        else if (!replaced)
            Log::info("LOCAL SAVE SUCCSESFUL");
        pendingSaves_.pop_front();
    }
}

int DataManager::lateUpdateOrder() const {
    return AfterFrameOrder::kSaves;
}

bool DataManager::RepairGameRecord(UserData& loadInto) const {
    bool needsSave = false;
    if (const AchievementsManager* achievements = AchievementsManager::instance.get())
        needsSave = achievements->RepairProgress(loadInto);
    if (loadInto.activeIcon.empty()) {
        loadInto.activeIcon = defaultData.activeIcon;
        needsSave = true;
    }
    if (loadInto.iconList.empty()) {
        loadInto.iconList.push_back(defaultData.activeIcon);
        needsSave = true;
    }
    if (loadInto.activeSkin.empty())
        loadInto.activeSkin = defaultData.activeSkin;  // not a reason to save
    if (loadInto.skinList.empty()) {
        loadInto.skinList.push_back(defaultData.activeSkin);
        needsSave = true;
    }
    return needsSave;
}

void DataManager::load(const nlohmann::json& data) {
    Component::load(data);
    platform::Fields f(data);
    // The new-player template is authored with the scene, in the record's stored form.
    if (f.has("defaultData"))
        defaultData.fromJson(records::Json(f.raw("defaultData")));
}

namespace {
DataManager::Device g_device = DataManager::Device::Windows;
}

DataManager::Device DataManager::GetDevice() {
    return g_device;
}
void DataManager::SetDevice(Device device) {
    g_device = device;
}

bool DataManager::ParseDevice(const std::string& name, Device& out) {
    for (Device d : {Device::Editor, Device::Android, Device::IPhone, Device::Windows})
        if (platform::BundleStore::lower(DeviceName(d)) == platform::BundleStore::lower(name)) {
            out = d;
            return true;
        }
    return false;
}

const char* DataManager::DeviceName(Device d) {
    switch (d) {
        case Device::Unknown:
            return "Unknown";
        case Device::Editor:
            return "Editor";
        case Device::Android:
            return "Android";
        case Device::IPhone:
            return "IPhone";
        case Device::Windows:
            return "Windows";
    }
    return "Unknown";
}

void DataManager::registerType() {
    platform::ComponentRegistry::add<DataManager>("DataManager");
}

}  // namespace tobrin
