#pragma once
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace platform {

// JSON as the backend clients read and write it: objects keep their members' order, so a
// record written field by field goes out in that order.
using RestJson = nlohmann::ordered_json;

// The answer to a backend request, filled in later on the main thread. The waiting routine
// polls done() once per frame; whoever completes it only sets these fields.
template <class T>
class RestPromise {
public:
    struct State {
        bool done = false;
        bool ok = false;
        int status = 0;     // HTTP status; 0 when no answer came
        std::string error;  // why it failed: the service's error code or a transport reason
        T value{};
    };

    RestPromise() : state_(std::make_shared<State>()) {}

    bool done() const { return state_->done; }
    bool succeeded() const { return state_->done && state_->ok; }
    bool failed() const { return state_->done && !state_->ok; }
    int status() const { return state_->status; }
    const std::string& error() const { return state_->error; }
    const T& value() const { return state_->value; }

    // Used by the clients that complete the promise.
    void resolve(T value, int status = 200) {
        if (state_->done)
            return;
        state_->value = std::move(value);
        state_->status = status;
        state_->ok = true;
        state_->done = true;
    }
    void reject(std::string error, int status = 0) {
        if (state_->done)
            return;
        state_->error = std::move(error);
        state_->status = status;
        state_->ok = false;
        state_->done = true;
    }

private:
    std::shared_ptr<State> state_;
};

}  // namespace platform
