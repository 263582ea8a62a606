/*
 * Keeps a log in place of doing the work: actions append a line to calls, showError appends to
 * errors, and selectionScreen hands back the pointer a test has set. Tests compare whole logs, so
 * the order and exact wording of entries matter.
 */
#pragma once
// A main form stand-in that records what the settings window asks of it.
#include <QString>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "ui/SettingsWindowHost.h"

struct FakeHost : SettingsWindowHost {
    std::vector<std::string> calls;  // in order, e.g. "load", "rebind 0 20", "autostart 1"
    std::vector<QString> errors;
    bool autostartFails = false;
    SelectionScreen* selection = nullptr;
    std::function<void()> onLoad;

    void loadSettings() override
    {
        calls.push_back("load");
        // Runs after "load" is logged, so a test can change the controls as loading would.
        if (onLoad) onLoad();
    }
    void setAutostart(bool enabled) override
    {
        calls.push_back(std::string("autostart ") + (enabled ? "1" : "0"));
        // Thrown after logging, so a failed attempt is recorded too.
        if (autostartFails) throw std::runtime_error("Failed to set data for 'autostart entry'");
    }
    void rebindHotKey(int item, int listIndex) override
    {
        calls.push_back("rebind " + std::to_string(item) + " " + std::to_string(listIndex));
    }
    void endRectCapture() override { calls.push_back("end rect capture"); }
    void hideRing() override { calls.push_back("hide ring"); }
    SelectionScreen* selectionScreen() override { return selection; }
    void showError(const QString& message) override { errors.push_back(message); }
};
