// Runs an operation on a thread of its own, so a hang fails the test instead of blocking the run.
// Header-only.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace ladewart::test {

// None when the operation has not returned within guard; it then runs on, detached, and must
// own what it uses.
template <typename Result>
std::optional<Result> RunGuarded(const std::function<Result()>& operation, std::chrono::seconds guard)
{
    auto result = std::make_shared<std::optional<Result>>();
    auto task = std::make_shared<std::packaged_task<void()>>([operation, result] { *result = operation(); });
    std::future<void> done = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (done.wait_for(guard) != std::future_status::ready)
        return std::nullopt;
    return *result;
}

} // namespace ladewart::test
