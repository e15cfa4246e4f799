// Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "launch/AppDelegate.h"

namespace launchtest {

// A fresh start for each test: no view, no scene, no signed-in user, kits that
// have been given nothing; the app's entry as the engine's glue creates it.
class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // As the glue does it: the surface attributes, the host's view of this frame, the launch.
    bool launchOn(const engine::Size& frame);
    // The same, when the host has created no view.
    bool launchWithoutView();

    static void signIn(const std::string& userId, bool activation);

    AppDelegate m_app;
    std::vector<std::string> m_searchPaths;
};

}  // namespace launchtest
