// The picture screens (title, help, closing) and the game-over box: pictures, reveal, wait,
// hide, and the box's frame, texts and tones.
#include "frontend/frontend_fixture.h"

namespace {

class ScreensTest : public FrontendTest {};

constexpr double kRetrace = 1.0 / kRetraceHz;
constexpr double kFade = 64 * kRetrace;

struct PictureCase {
    const char* what;
    void (*screen)();
    uint8_t fill;
    int revealRetraces;  // 64 for a fade in, 0 for a restore at once
    double waitSeconds;
    bool fadesOut;  // false: black at once
};

const PictureCase kPictureCases[] = {
    {"title", TitleScreen, kTitleFill, 64, 5.0, true},
    {"help", HelpScreen, kHelpFill, 0, 100.0, false},
    {"end", EndScreen, kEndFill, 0, 5.0, true},
};

}  // namespace

TEST_F(ScreensTest, PictureScreensRevealWaitAndHide) {
    for (const PictureCase& c : kPictureCases) {
        SCOPED_TRACE(c.what);
        // Part way through the wait: the picture fills the frame and its colours are shown.
        Restart();
        const double revealed = c.revealRetraces * kRetrace;
        StopAt(revealed + 1.0, c.screen);
        ExpectFilled(0, 0, 319, 199, c.fill);
        ExpectShowsSavedPalette();
        EXPECT_EQ(headless::Colour(200), PictureColour(c.fill, 200));
        EXPECT_EQ(headless::Colour(39), StartColour(39));
        EXPECT_EQ(headless::RetraceCount(), c.revealRetraces);

        // Left alone the wait runs its full time, then the picture is hidden.
        Restart();
        c.screen();
        const int hideRetraces = c.fadesOut ? 64 : 0;
        ASSERT_EQ(headless::RetraceCount(), c.revealRetraces + hideRetraces);
        const double waitEnd =
            c.fadesOut ? headless::RetraceTimes()[c.revealRetraces] : headless::Now();
        const double waitStart =
            c.revealRetraces ? headless::RetraceTimes()[c.revealRetraces - 1] : 0.0;
        // The clock moves in ticks, so the true time is within a tick of the wait.
        EXPECT_GT(waitEnd - waitStart, c.waitSeconds - kTickSeconds);
        EXPECT_LT(waitEnd - waitStart, c.waitSeconds + kTickSeconds + kRetrace);
        ExpectFilled(0, 0, 319, 199, c.fill);
        if (c.fadesOut) {
            ExpectFadedOut();
        } else {
            ExpectBlack();
        }

        // A key ends the wait at once and is used up.
        Restart();
        headless::QueueKey(revealed + 1.0, "x");
        c.screen();
        const double keyEnd =
            c.fadesOut ? headless::RetraceTimes()[c.revealRetraces] : headless::Now();
        EXPECT_GT(keyEnd, revealed + 1.0);
        EXPECT_LT(keyEnd, revealed + 1.0 + kRetrace + 0.001);
        EXPECT_EQ(headless::PendingKeys(), 0);
    }
}

TEST_F(ScreensTest, ExtendedKeyEndsTheTitleWaitWhole) {
    headless::QueueKey(2.0, kDownKey);
    headless::QueueKey(30.0, "x");
    TitleScreen();
    EXPECT_LT(headless::Now(), 2.0 + kFade + kRetrace);
    EXPECT_EQ(headless::PendingKeys(), 1);  // only the later key still waits
}

TEST_F(ScreensTest, MissingPictureFails) {
    std::remove((dir + "/Help_2.vrn").c_str());
    EXPECT_EQ(ErrorOf(HelpScreen), 53);
}

namespace {

// The playfield the box is drawn over: every pixel index 77.
void Playfield() {
    FillRect(0, 0, 319, 199, 77);
}

}  // namespace

TEST_F(ScreensTest, GameOverBoxFrameTextsSoundWaitAndFade) {
    struct Case {
        int16_t sound;
        std::vector<headless::ToneRecord> tones;  // start times from the call
        double waitStart;
    };
    const double fiveTicks = 5 * kTickSeconds;
    const Case cases[] = {
        {-1, {{0.0, 150, 5.0f}, {fiveTicks, 50, 5.0f}}, fiveTicks},
        {0, {}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        Restart();
        SoundOn = c.sound;
        Playfield();
        SetPalette(1);
        GameOverBox();

        // The frame: outermost line 39, innermost 32, a black interior around the texts.
        EXPECT_EQ(headless::Pixel(106, 75), 39);
        EXPECT_EQ(headless::Pixel(220, 115), 39);
        EXPECT_EQ(headless::Pixel(113, 82), 32);
        EXPECT_EQ(headless::Pixel(213, 108), 32);
        EXPECT_EQ(headless::Pixel(105, 75), 77);
        EXPECT_EQ(headless::Pixel(221, 115), 77);
        EXPECT_EQ(headless::Pixel(106, 116), 77);
        ExpectFilled(114, 83, 212, 87, 0);
        ExpectFilled(114, 104, 212, 107, 0);
        ExpectFilled(114, 83, 119, 107, 0);
        ExpectFilled(208, 83, 212, 107, 0);
        EXPECT_EQ(ScreenText(12, 16, 11, 16), " GAME OVER ");
        EXPECT_EQ(ScreenText(13, 16, 11, 16), "Press a key");
        EXPECT_EQ(Screen.textColour, 16);  // left for the name entry

        ASSERT_EQ(headless::Tones().size(), c.tones.size());
        for (size_t i = 0; i < c.tones.size(); ++i) {
            EXPECT_EQ(headless::Tones()[i].hertz, c.tones[i].hertz);
            EXPECT_EQ(headless::Tones()[i].ticks, c.tones[i].ticks);
            EXPECT_NEAR(headless::Tones()[i].start, c.tones[i].start, 0.001);
        }
        // The wait begins once the second tone is sounding, and the fade out follows it.
        ASSERT_EQ(headless::RetraceCount(), 64);
        const double waited = headless::RetraceTimes()[0] - c.waitStart;
        EXPECT_GT(waited, 5.0 - kTickSeconds);
        EXPECT_LT(waited, 5.0 + kTickSeconds + kRetrace + 0.001);
        ExpectFadedOut();
    }
}

TEST_F(ScreensTest, KeyEndsTheGameOverWait) {
    SoundOn = 0;
    Playfield();
    headless::QueueKey(1.5, "q");
    GameOverBox();
    ASSERT_EQ(headless::RetraceCount(), 64);
    EXPECT_LT(headless::RetraceTimes()[0], 1.5 + kRetrace + 0.001);
    EXPECT_EQ(headless::PendingKeys(), 0);
}
