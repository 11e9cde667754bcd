// A stand-in for the desktop window: its state is what the test sets, and what
// the code asked of it is recorded. Events posted to it are queued for the test.
#pragma once
#include "platform/desktop_ui.hpp"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vantrel::test {

class FakeShellWindow : public platform::ShellWindow {
public:
    Status open(const platform::WindowSpec& spec) override {
        opened.push_back(spec);
        return open_result;
    }
    Status open_web_view(const platform::WebViewSpec& spec) override {
        views.push_back(spec);
        return view_result;
    }
    platform::WindowState state() override { return window; }
    void load(const std::string& url) override { calls.push_back("load " + url); }
    void present() override { calls.push_back("present"); }
    bool post(platform::WindowEvent event) override {
        std::scoped_lock lock(mutex);
        posted.push_back(std::move(event));
        return true;
    }
    int run(const std::function<platform::LoopControl(const platform::WindowEvent&)>& handler) override {
        return script ? script(handler) : 0;
    }

    platform::WindowState window;
    Status open_result, view_result;
    std::vector<platform::WindowSpec> opened;
    std::vector<platform::WebViewSpec> views;
    std::vector<std::string> calls;
    std::mutex mutex;
    std::vector<platform::WindowEvent> posted;
    // What the user does while the loop runs; the loop's status.
    std::function<int(const std::function<platform::LoopControl(const platform::WindowEvent&)>&)> script;
};

}  // namespace vantrel::test
