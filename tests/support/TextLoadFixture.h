// The loader tests' shared set-up: a figure file written into a fresh working
// folder and loaded from there, with what the loader printed caught and the
// error record reset before and after.
#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "anim/QuibDiagnostics.h"
#include "anim/QuibMotion.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "tests/support/TempFolder.h"

struct TextLoadFixture : ::testing::Test {
    TempDir dir;
    std::unique_ptr<ScopedChdir> cd;
    QuibMotion set;
    QuibDiagnostics diagnostics;
    std::string printed;

    void SetUp() override
    {
        cd = std::make_unique<ScopedChdir>(dir.path());
        resetErrorRecord();
    }
    void TearDown() override { resetErrorRecord(); }

    // Writes `text` as anim.txt and loads it, checked into `checking` when
    // that is given.
    bool load(const std::string& text, QuibDiagnostics* checking,
              glm::vec2 rescale = glm::vec2(1.0f))
    {
        writeFile("anim.txt", text);
        LogCapture quiet;
        const bool ok = set.Load_TXT("anim.txt", rescale, checking);
        printed = quiet.stop();
        return ok;
    }
};
