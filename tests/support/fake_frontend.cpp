/*
 * Fakes the front end by filling FrontEnd's callbacks with lambdas that capture nothing and share
 * the single s_fake record. Popup callbacks pass through Answer, which records the popup and picks
 * its reply; the others write straight into the record. Each install clears the record first, so
 * replies must be queued after installing.
 */
#include "tests/support/fake_frontend.h"

#include "game/core/balls.h"
#include "game/core/frontend.h"

namespace testsupport {

namespace {

FakeFrontEnd s_fake;

// Records the popup before choosing a reply, so unanswered ones count too. With 2 and 3 queued,
// three popups return 2, 3 and then 1.
std::int32_t Answer(FakePopupKind kind, const char* text)
{
    ++s_fake.popups;
    s_fake.lastPopupKind = kind;
    s_fake.lastPopupText = text ? text : "";
    if (s_fake.answers.empty())
        return 1;
    const std::int32_t answer = s_fake.answers.front();
    s_fake.answers.pop_front();
    return answer;
}

} // namespace

// The returned reference is to the static record, so it stays valid across later installs, though
// they reset its contents.
FakeFrontEnd& InstallFakePopups(FrontEnd& fe)
{
    s_fake = FakeFrontEnd{};
    fe.ShowPopup
        = [](const char* text, const char*, const char*) { return Answer(FakePopupKind::Question, text); };
    fe.ShowMessagePopup = [](const char* text, const char*) { return Answer(FakePopupKind::Message, text); };
    fe.ShowInfoPopup = [](const char* text) { return Answer(FakePopupKind::Info, text); };
    fe.ShowResultsPopup = [](const char* text, const char*, const char*, const char*) {
        return Answer(FakePopupKind::Results, text);
    };
    fe.WaitForPeerModal = [](std::int32_t) { return Answer(FakePopupKind::PeerWait, nullptr); };
    return s_fake;
}

FakeFrontEnd& InstallFakeFrontEnd()
{
    // Starting from a default FrontEnd keeps the default for each callback not replaced here.
    FrontEnd fe;
    InstallFakePopups(fe);
    fe.AddMessageLine = [](std::uint32_t kind, std::int32_t, std::int32_t, std::int32_t, const char* text) {
        s_fake.messageLines.push_back({kind, text ? text : ""});
    };
    fe.SetCueAimPoint = [](const Vec3& p) {
        s_fake.aim[0] = p.x;
        s_fake.aim[1] = p.y;
        s_fake.aim[2] = p.z;
        return true;
    };
    fe.GetCueAimPoint = [](Vec3& p) {
        p = Vec3{s_fake.aim[0], s_fake.aim[1], s_fake.aim[2]};
        return true;
    };
    fe.ShootCueBall = [](BallState* ball, const Vec3& stroke, float, float) {
        ++s_fake.strokes;
        s_fake.lastStroke[0] = stroke.x;
        s_fake.lastStroke[1] = stroke.y;
        s_fake.lastStroke[2] = stroke.z;
        // The stroke's z is recorded above but dropped from the velocity, so the ball starts out
        // level.
        BallState& cue = *ball;
        cue.m_spin = g_ZeroVector;
        cue.m_velocity = Vec3{stroke.x, stroke.y, 0.0f};
    };
    fe.SendChatLine = [](const char* line, const char*) { s_fake.chatLines.push_back(line ? line : ""); };
    g_FrontEnd = fe;
    return s_fake;
}

void RemoveFakeFrontEnd()
{
    g_FrontEnd = FrontEnd{};
    s_fake = FakeFrontEnd{};
}

} // namespace testsupport
