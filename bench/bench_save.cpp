// The local save files: what one Local_Save and one Local_Load cost beside the work that does
// not touch the disk (serialising and enciphering the two records).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/io/Paths.h"
#include "services/DataManager.h"
#include "services/Rijndael.h"
#include "services/SaveFileSettings.h"

using namespace platform;
using namespace tobrin;

namespace {

// A data manager on a folder of its own, holding a well-played record.
struct Saves {
    Saves() {
        Log::setQuiet(true);
        folder = std::filesystem::temp_directory_path() /
                 ("tobrin-bench-saves-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        Paths::setDataFolder(folder.string());
        engine.scenes().createScene("Persistent");
        data = GameObject::create("DataManager")->addComponent<DataManager>();
        UserData& r = data->firebaseGameData;
        for (int i = 0; i < 40; ++i) {
            r.skinList.push_back("Skin " + std::to_string(i));
            r.hatList.push_back("Hat " + std::to_string(i));
            r.iconList.push_back("Avatar " + std::to_string(i));
        }
        r.achievements.assign(60, 7);
        r.totalCoins = 123456;
        r.stats.totalDistance = 98765.4f;
        data->Local_Save();
    }
    ~Saves() { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
    Engine engine;
    DataManager* data = nullptr;
};

void BM_SaveTextOnly(benchmark::State& state) {
    Saves s;
    for (auto _ : state) {
        for (const records::Json& j :
             {s.data->localData.toJson(), s.data->firebaseGameData.toJson()})
            benchmark::DoNotOptimize(Rijndael::Encrypt(
                j.dump(-1, ' ', false, records::Json::error_handler_t::replace), savefile::kKey));
    }
}
BENCHMARK(BM_SaveTextOnly)->Unit(benchmark::kMicrosecond);

void BM_LocalSave(benchmark::State& state) {
    Saves s;
    for (auto _ : state)
        s.data->Local_Save();
}
BENCHMARK(BM_LocalSave)->Unit(benchmark::kMicrosecond);

// What a frame pays for an after-frame save: the records are serialised and enciphered there,
// the files written by the data manager's writer thread.
void BM_AfterFrameSave(benchmark::State& state) {
    Saves s;
    for (auto _ : state) {
        s.data->Call_Firebase_Save_Game();
        s.data->lateUpdate();
    }
    s.data->fileWriter().waitAll();
}
BENCHMARK(BM_AfterFrameSave)->Unit(benchmark::kMicrosecond);

void BM_LocalLoad(benchmark::State& state) {
    Saves s;
    for (auto _ : state)
        s.data->Local_Load();
}
BENCHMARK(BM_LocalLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
