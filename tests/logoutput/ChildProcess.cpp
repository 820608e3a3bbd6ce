#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <windows.h>

std::string ChildProgram() {
    return std::string("\"") + SXS_TEST_BIN + "\\logoutput\\log_output_child.exe\"";
}

std::vector<StartedProcess> StartGated(
    int count, const std::function<std::string(const std::string& ready, const std::string& gate)>&
                   commandLine) {
    const std::string ready = UniqueName("ready"), gate = UniqueName("gate");
    EventHandle gateEvent(::CreateEventA(nullptr, TRUE, FALSE, gate.c_str()));
    std::vector<StartedProcess> children;
    std::vector<EventHandle> readyEvents;
    for (int child = 0; child < count; ++child) {
        const std::string readyName = ready + "-" + std::to_string(child);
        readyEvents.emplace_back(::CreateEventA(nullptr, TRUE, FALSE, readyName.c_str()));
        StartedProcess started(commandLine(readyName, gate));
        if (!started) {
            ADD_FAILURE() << "child " << child << " not started";
            return children;
        }
        children.push_back(std::move(started));
    }
    for (const EventHandle& event : readyEvents)
        if (::WaitForSingleObject(event.Get(), 60000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "a child did not get ready";
            children.clear();
            return children;
        }
    ::SetEvent(gateEvent.Get());
    return children;
}
