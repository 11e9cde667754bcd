// A stand-in for the message boxes: records every box and answers the questions
// from a list (No once the list is used up).
#pragma once
#include "platform/desktop_ui.hpp"

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::test {

class FakeMessageBoxes : public platform::MessageBoxes {
public:
    struct Box {
        platform::BoxIcon icon;
        std::string text;
        bool question;
        bool operator==(const Box&) const = default;
    };
    void show(platform::BoxIcon icon, std::string_view text) override { boxes.push_back({icon, std::string(text), false}); }
    bool ask_yes_no(platform::BoxIcon icon, std::string_view text) override {
        boxes.push_back({icon, std::string(text), true});
        if (answers.empty()) return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    std::vector<Box> boxes;
    std::deque<bool> answers;
};

}  // namespace vantrel::test
