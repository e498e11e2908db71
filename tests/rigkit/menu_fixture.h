#pragma once
// A menu screen's world for the input, hotspot and button tests: the main
// window with an 800 x 600 window buffer bound to it, clean input and
// hotspot state, host events injected and pumped, and a stand-in animation
// whose tags and drawn frames the test sets and reads.

#include "platform/input.h"
#include "platform/window.h"
#include "rigkit/anim.h"
#include "rigkit/buttondraw.h"
#include "rigkit/hotspot.h"
#include "rigkit/input.h"
#include "rigkit/interface.h"
#include "rigkit/winbuffer.h"
#include "rigkit/window.h"
#include "tests/rigkit/window_fixture.h"
#include "tests/support/host_events.h"

#include <map>
#include <memory>
#include <vector>

namespace testsupport {

// An animation with tags given by the test; each frame is a 10 x 10
// rectangle at the animation's origin, and every draw is recorded.
class FakeAnim : public RKAnim {
public:
    struct Tag {
        std::uint32_t first;
        std::uint32_t count;
    };
    struct Drawn {
        std::int32_t frame;
        std::int32_t x;
        std::int32_t y;
        RKBuffer* buffer;
    };

    std::map<std::int32_t, Tag> tags;
    std::vector<Drawn> drawn;
    std::int32_t frameCount = 64;
    int released = 0;

    static FakeAnim*& Loadable()
    {
        static FakeAnim* anim = nullptr;
        return anim;
    }
    static const RKButtonDraw::AnimOps* Ops()
    {
        static const RKButtonDraw::AnimOps ops{
            [](const char*) -> RKAnim* { return Loadable(); },
            [](RKAnim* a) { ++Of(a)->released; },
            [](RKAnim* a, std::int32_t tag) {
                auto it = Of(a)->tags.find(tag);
                return it == Of(a)->tags.end() ? 0u : it->second.first;
            },
            [](RKAnim* a, std::int32_t tag) {
                auto it = Of(a)->tags.find(tag);
                return it == Of(a)->tags.end() ? 0u : it->second.count;
            },
            [](RKAnim* a, std::int32_t frame, RKRect* out) {
                if (frame < 0 || frame >= Of(a)->frameCount)
                    return false;
                *out = RKRect{0, 0, 10, 10};
                return true;
            },
            [](RKAnim* a, std::int32_t frame, std::int32_t x, std::int32_t y, std::uint32_t) {
                Of(a)->drawn.push_back(Drawn{frame, x, y, g_RKCurrentBuffer});
                return true;
            },
        };
        return &ops;
    }

private:
    static FakeAnim* Of(RKAnim* a) { return static_cast<FakeAnim*>(a); }
};

class MenuTest : public RigkitWindowTest {
protected:
    void SetUp() override
    {
        RigkitWindowTest::SetUp();
        // Event times come from this clock: clicks far apart never pair.
        UseSteppedClock(1000);
        ResetState();
        m_main = CreateMain();
        ASSERT_NE(m_main, nullptr);
        m_buffer = std::make_unique<RKWinBuffer>(800, 600, 16, false);
        m_buffer->SetWindow(m_main);
        RKBuffer::SetCurrent(m_buffer.get());
        RKButtonDraw::SetAnimOpsForTest(FakeAnim::Ops());
        FakeAnim::Loadable() = &m_anim;
        Pump();
    }
    void TearDown() override
    {
        RKResetHotspotsForTest();
        RKButtonDraw::SetAnimOpsForTest(nullptr);
        FakeAnim::Loadable() = nullptr;
        RKBuffer::SetCurrent(&g_RKNullBuffer);
        m_buffer.reset();
        ResetState();
        RigkitWindowTest::TearDown();
    }
    static void ResetState()
    {
        RKInput::ResetForTest();
        RKResetHotspotsForTest();
        g_RKInterfaceVersion = 0;
    }

    // Everything queued goes to its window procedure.
    static void Pump()
    {
        plat::Msg m;
        while (plat::PeekMessage(&m, true))
            plat::DispatchMessage(&m);
    }
    static void Inject(const plat::HostEvent& e)
    {
        plat::InjectHostEvent(e);
        Pump();
    }
    static void Move(int x, int y) { Inject(MoveEvent(x, y)); }
    static void Press(int x, int y)
    {
        Inject(ButtonEvent(plat::MouseButton::Left, true, x, y, plat::timeGetTime()));
    }
    static void Release(int x, int y)
    {
        Inject(ButtonEvent(plat::MouseButton::Left, false, x, y, plat::timeGetTime()));
    }
    static void Click(int x, int y)
    {
        Press(x, y);
        Release(x, y);
    }

    // One menu-screen frame: latch, track, draw, apply the cursor, and ask
    // for the default one for the next frame.
    static int Frame(std::uint32_t minimumGroup = 0)
    {
        RKInput::Update();
        RKTrackHotspots(minimumGroup);
        const int drawn = RKDrawHotspots(0, 0);
        RKSetCursor(RKC_PENDING, RKC_APPLY);
        RKSetCursor(RKC_DEFAULT, 0);
        return drawn;
    }

    plat::HWND m_main = nullptr;
    std::unique_ptr<RKWinBuffer> m_buffer;
    FakeAnim m_anim;
};

} // namespace testsupport
