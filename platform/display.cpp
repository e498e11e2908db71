// The display: surfaces are plain memory; the present turns the changed rows
// of the primary into the picture the screen shows and uploads those rows to
// one streaming texture of the main window's renderer. The renderer is the
// cheapest for that stream: the graphics card's where there is one, SDL's
// own software renderer elsewhere (see CreateDisplayRenderer).
#include "platform/display.h"

#include "platform/host.h"
#include "platform/time.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

namespace plat {

class DisplaySurface {
public:
    int width = 0;
    int height = 0;
    int pitch = 0; // bytes
    DisplayFormat format;
    bool primary = false;
    bool lost = false;
    bool locked = false;
    std::vector<std::uint8_t> pixels;
};

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrameInterval = std::chrono::microseconds(16667);

// How one format's channels expand to 8 bits.
struct Channels {
    int shift[3] = {};
    int bits[3] = {};
};

struct DisplayState {
    int loads = 0;
    bool missing = false;
    bool fullscreen = false;
    DisplayFormat desktop = kDisplayFormat565;
    DisplayFormat fullscreenMode = kDisplayFormat565;
    std::set<DisplaySurface*> surfaces;
    std::vector<std::uint32_t> shown = std::vector<std::uint32_t>(kDisplayWidth * kDisplayHeight, 0);
    bool presented = false;
    std::uint64_t presents = 0;
    int lastRows = 0;
    bool paced = true;
    Clock::time_point deadline{};
    SDL_Texture* texture = nullptr;
    SDL_Renderer* textureRenderer = nullptr;
    bool vsync = false;
    // SDL's software renderer keeps the window's picture between presents,
    // so a present there draws and sends only the rows that changed.
    bool software = false;
    // The window must show the picture again though no row changed (a new
    // texture, a change between full screen and the window).
    bool showAgain = true;
    int windowShows = 0;
    // The 16-bit format the lookup table was made for.
    DisplayFormat tableFormat{0, 0, 0, 0};
    std::vector<std::uint32_t> table;
};

DisplayState& D()
{
    static DisplayState d;
    return d;
}

bool SameFormat(const DisplayFormat& a, const DisplayFormat& b)
{
    return a.bitCount == b.bitCount && a.redMask == b.redMask && a.greenMask == b.greenMask
        && a.blueMask == b.blueMask;
}

Channels ChannelsOf(const DisplayFormat& f)
{
    Channels c;
    const std::uint32_t masks[3] = {f.redMask, f.greenMask, f.blueMask};
    for (int i = 0; i < 3; ++i) {
        c.shift[i] = masks[i] ? std::countr_zero(masks[i]) : 0;
        c.bits[i] = std::min(std::popcount(masks[i]), 8);
    }
    return c;
}

// Each channel's bits placed at the top of its byte, as the game unpacks.
std::uint32_t ToRgb(std::uint32_t value, const DisplayFormat& f, const Channels& c)
{
    const std::uint32_t masks[3] = {f.redMask, f.greenMask, f.blueMask};
    std::uint32_t rgb = 0;
    for (int i = 0; i < 3; ++i) {
        std::uint32_t v = c.bits[i] ? ((value & masks[i]) >> c.shift[i]) << (8 - c.bits[i]) : 0;
        rgb = (rgb << 8) | (v & 0xFF);
    }
    return rgb;
}

const std::vector<std::uint32_t>& Table16(const DisplayFormat& f)
{
    DisplayState& d = D();
    if (!SameFormat(d.tableFormat, f)) {
        const Channels c = ChannelsOf(f);
        d.table.resize(65536);
        for (std::uint32_t v = 0; v < 65536; ++v)
            d.table[v] = ToRgb(v, f, c);
        d.tableFormat = f;
    }
    return d.table;
}

// One row of 800 pixels of a surface of the given format into the picture.
void ConvertRow(const std::uint8_t* src, const DisplayFormat& f, std::uint32_t* out)
{
    if (f.bitCount == 16) {
        const std::vector<std::uint32_t>& t = Table16(f);
        for (int x = 0; x < kDisplayWidth; ++x)
            out[x] = t[static_cast<std::uint32_t>(src[2 * x])
                | (static_cast<std::uint32_t>(src[2 * x + 1]) << 8)];
        return;
    }
    const Channels c = ChannelsOf(f);
    const int bytes = f.bitCount / 8;
    bool wholeBytes = true;
    for (int i = 0; i < 3; ++i)
        wholeBytes = wholeBytes && c.bits[i] == 8 && c.shift[i] % 8 == 0 && c.shift[i] / 8 < bytes;
    if (wholeBytes) {
        // Whole bytes: each channel read where it stands.
        const int r = c.shift[0] / 8, g = c.shift[1] / 8, b = c.shift[2] / 8;
        for (int x = 0; x < kDisplayWidth; ++x, src += bytes)
            out[x] = (static_cast<std::uint32_t>(src[r]) << 16) | (static_cast<std::uint32_t>(src[g]) << 8)
                | src[b];
        return;
    }
    for (int x = 0; x < kDisplayWidth; ++x) {
        const std::uint8_t* p = src + x * bytes;
        std::uint32_t v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
            | (static_cast<std::uint32_t>(p[2]) << 16);
        if (bytes == 4)
            v |= static_cast<std::uint32_t>(p[3]) << 24;
        out[x] = ToRgb(v, f, c);
    }
}

SDL_Renderer* Renderer()
{
    return static_cast<SDL_Renderer*>(host::NativeRenderer());
}

SDL_Texture* FrameTexture()
{
    DisplayState& d = D();
    SDL_Renderer* r = Renderer();
    if (!r)
        return nullptr;
    if (d.texture && d.textureRenderer == r)
        return d.texture;
    host::DropDisplayTexture();
    d.texture = SDL_CreateTexture(
        r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kDisplayWidth, kDisplayHeight);
    if (!d.texture)
        return nullptr;
    d.textureRenderer = r;
    // Pacing by the refresh where the renderer can wait for it.
    SDL_RenderSetVSync(r, 1);
    SDL_RendererInfo info;
    const bool known = SDL_GetRendererInfo(r, &info) == 0;
    d.vsync = known && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    d.software = known && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // The whole picture goes up once, so later presents upload only rows.
    SDL_UpdateTexture(d.texture, nullptr, d.shown.data(), kDisplayWidth * 4);
    d.showAgain = true;
    return d.texture;
}

void ShowTexture(SDL_Renderer* renderer, SDL_Texture* texture)
{
    ++D().windowShows;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

// Converts one row into the shown picture; 1 when that changed it.
std::uint8_t ConvertChangedRow(const std::uint8_t* source, const DisplayFormat& format, int y)
{
    DisplayState& d = D();
    std::uint32_t row[kDisplayWidth];
    ConvertRow(source, format, row);
    std::uint32_t* shown = d.shown.data() + static_cast<std::size_t>(y) * kDisplayWidth;
    if (std::equal(row, row + kDisplayWidth, shown))
        return 0;
    std::copy(row, row + kDisplayWidth, shown);
    return 1;
}

// The runs of flagged rows as whole-width rectangles; at most every other
// row starts one.
constexpr int kMaxRowRuns = kDisplayHeight / 2;

int FlaggedRuns(const std::uint8_t* rows, SDL_Rect* runs)
{
    int count = 0;
    for (int y = 0; y < kDisplayHeight;) {
        if (!rows[y]) {
            ++y;
            continue;
        }
        int end = y;
        while (end < kDisplayHeight && rows[end])
            ++end;
        runs[count++] = SDL_Rect{0, y, kDisplayWidth, end - y};
        y = end;
    }
    return count;
}

// On the software renderer in the window at its own size, the runs alone
// are drawn into the window and sent to it; false where the whole picture
// must be shown (full screen scales it, a new texture or window state needs
// it all).
bool ShowRunsOnly(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* runs, int count)
{
    DisplayState& d = D();
    auto* window = static_cast<SDL_Window*>(host::NativeWindow());
    if (!d.software || d.showAgain || d.fullscreen || !window)
        return false;
    int w = 0, h = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w != kDisplayWidth || h != kDisplayHeight || SDL_GetRendererOutputSize(renderer, &ow, &oh) != 0
        || ow != kDisplayWidth || oh != kDisplayHeight)
        return false;
    for (int i = 0; i < count; ++i) {
        if (SDL_RenderCopy(renderer, texture, &runs[i], &runs[i]) != 0)
            return false;
    }
    if (SDL_RenderFlush(renderer) != 0 || SDL_UpdateWindowSurfaceRects(window, runs, count) != 0)
        return false;
    ++d.windowShows;
    return true;
}

// Uploads the flagged rows of the picture and shows it.
void Show(const std::uint8_t* rows)
{
    DisplayState& d = D();
    SDL_Texture* texture = FrameTexture();
    if (!texture)
        return;
    SDL_Rect runs[kMaxRowRuns];
    const int count = FlaggedRuns(rows, runs);
    for (int i = 0; i < count; ++i) {
        SDL_UpdateTexture(texture, &runs[i],
            d.shown.data() + static_cast<std::size_t>(runs[i].y) * kDisplayWidth, kDisplayWidth * 4);
    }
    if (!ShowRunsOnly(d.textureRenderer, texture, runs, count))
        ShowTexture(d.textureRenderer, texture);
    // A texture made just now already held the whole picture.
    d.showAgain = false;
}

// A steady 60 Hz: the present waits out what is left of the frame. A
// renderer waiting for the refresh leaves nothing to wait out.
void Pace()
{
    DisplayState& d = D();
    if (!d.paced)
        return;
    const Clock::time_point now = Clock::now();
    if (d.deadline <= now || d.deadline - now > 4 * kFrameInterval) {
        d.deadline = now + kFrameInterval;
        return;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(d.deadline - now).count();
    if (left > 0)
        Sleep(static_cast<std::uint32_t>(left));
    d.deadline += kFrameInterval;
}

// The rows asked for are counted; only those whose picture changed go up, and
// a frame that changed nothing is not shown again: redrawing the pointer in
// its place every frame must not keep the renderer busy.
void Finish(const std::uint8_t* changed, int count)
{
    DisplayState& d = D();
    d.presented = true;
    ++d.presents;
    d.lastRows = count;
    if (d.showAgain || std::find(changed, changed + kDisplayHeight, 1) != changed + kDisplayHeight)
        Show(changed);
    Pace();
}

void ApplyFullscreen()
{
    auto* window = static_cast<SDL_Window*>(host::NativeWindow());
    if (!window)
        return;
    D().showAgain = true;
    if (D().fullscreen) {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowSize(window, kDisplayWidth, kDisplayHeight);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

bool ValidFormat16(const DisplayFormat& f)
{
    return f.bitCount == 16 && f.redMask && f.greenMask && f.blueMask && f.redMask <= 0xFFFF
        && f.greenMask <= 0xFFFF && f.blueMask <= 0xFFFF;
}

DisplaySurface* NewSurface(int width, int height, const DisplayFormat& format, bool primary)
{
    auto s = std::make_unique<DisplaySurface>();
    s->width = width;
    s->height = height;
    s->format = format;
    s->primary = primary;
    // Rows aligned to 4 bytes, as the host's surfaces are.
    s->pitch = (width * (format.bitCount / 8) + 3) & ~3;
    s->pixels.assign(static_cast<std::size_t>(s->pitch) * static_cast<std::size_t>(height), 0);
    DisplaySurface* raw = s.release();
    D().surfaces.insert(raw);
    return raw;
}

bool Known(const DisplaySurface* s)
{
    return s && D().surfaces.count(const_cast<DisplaySurface*>(s)) != 0;
}

} // namespace

namespace host {

namespace {

// Whether a graphics card can draw for us: a render node of the kernel's DRM
// that we may open. Without one, SDL's accelerated renderer is GL on mesa's
// rasteriser, which spends about 5 ms of processor on each streamed
// 800 x 600 frame over a dozen threads and maps some 55 MB of LLVM; SDL's
// software renderer shows the same frame in about 0.4 ms on the main thread.
bool GraphicsCardPresent()
{
    if (const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
        forced && *forced && std::strcmp(forced, "0") != 0)
        return false;
    for (int node = 128; node < 136; ++node) {
        char path[32];
        std::snprintf(path, sizeof path, "/dev/dri/renderD%d", node);
        if (access(path, R_OK | W_OK) == 0)
            return true;
    }
    return false;
}

SDL_Renderer* CreateSoftwareRenderer(SDL_Window* window)
{
    // The window's own surface goes straight to the window system; by
    // default SDL would put it in a GL texture and load the rasteriser after
    // all. A setting in the environment still wins.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

} // namespace

void* CreateDisplayRenderer(void* nativeWindow)
{
    auto* window = static_cast<SDL_Window*>(nativeWindow);
    if (!window)
        return nullptr;
    // A renderer named in the environment is SDL's to choose.
    const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (!(named && *named) && !GraphicsCardPresent()) {
        if (SDL_Renderer* r = CreateSoftwareRenderer(window))
            return r;
    }
    if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, 0))
        return r;
    return CreateSoftwareRenderer(window);
}

void DropDisplayTexture()
{
    DisplayState& d = D();
    if (d.texture)
        SDL_DestroyTexture(d.texture);
    d.texture = nullptr;
    d.textureRenderer = nullptr;
    d.vsync = false;
    d.software = false;
}

bool ShowDisplayPicture()
{
    DisplayState& d = D();
    if (!d.texture || d.textureRenderer != Renderer())
        return false;
    ShowTexture(d.textureRenderer, d.texture);
    return true;
}

} // namespace host

bool LoadDisplay()
{
    DisplayState& d = D();
    if (d.missing)
        return false;
    ++d.loads;
    return true;
}

void UnloadDisplay()
{
    if (D().loads > 0)
        --D().loads;
}

bool IsDisplayLoaded()
{
    return D().loads > 0;
}

bool SetDisplayFullscreen(bool fullscreen)
{
    D().fullscreen = fullscreen;
    ApplyFullscreen();
    return true;
}

bool IsDisplayFullscreen()
{
    return D().fullscreen;
}

DisplayFormat DesktopDisplayFormat()
{
    return D().desktop;
}

DisplayFormat FullscreenDisplayFormat()
{
    return D().fullscreenMode;
}

DisplaySurface* CreatePrimarySurface()
{
    const DisplayState& d = D();
    return NewSurface(kDisplayWidth, kDisplayHeight, d.fullscreen ? d.fullscreenMode : d.desktop, true);
}

DisplaySurface* CreateMemorySurface(int width, int height, const DisplayFormat& format)
{
    if (width < 1 || height < 1 || width > 4096 || height > 4096 || !ValidFormat16(format))
        return nullptr;
    return NewSurface(width, height, format, false);
}

void DestroySurface(DisplaySurface* surface)
{
    if (!Known(surface))
        return;
    D().surfaces.erase(surface);
    delete surface;
}

SurfaceLock LockSurface(DisplaySurface* surface, void** pixels, int* pitchBytes)
{
    if (!Known(surface) || !pixels)
        return SurfaceLock::Failed;
    if (surface->lost)
        return SurfaceLock::Lost;
    surface->locked = true;
    *pixels = surface->pixels.data();
    if (pitchBytes)
        *pitchBytes = surface->pitch;
    return SurfaceLock::Locked;
}

void UnlockSurface(DisplaySurface* surface)
{
    if (Known(surface))
        surface->locked = false;
}

bool RestoreSurface(DisplaySurface* surface)
{
    if (!Known(surface) || !surface->lost)
        return false;
    surface->lost = false;
    return true;
}

int SurfaceWidth(const DisplaySurface* surface)
{
    return Known(surface) ? surface->width : 0;
}

int SurfaceHeight(const DisplaySurface* surface)
{
    return Known(surface) ? surface->height : 0;
}

int SurfacePitchBytes(const DisplaySurface* surface)
{
    return Known(surface) ? surface->pitch : 0;
}

DisplayFormat SurfaceFormat(const DisplaySurface* surface)
{
    return Known(surface) ? surface->format : DisplayFormat{0, 0, 0, 0};
}

void PresentPrimaryRows(const DisplaySurface* primary, const std::uint8_t* changedRows)
{
    std::uint8_t rows[kDisplayHeight] = {};
    int count = 0;
    if (Known(primary) && changedRows && primary->width >= kDisplayWidth && primary->height >= kDisplayHeight
        && !primary->lost) {
        for (int y = 0; y < kDisplayHeight; ++y) {
            if (!changedRows[y])
                continue;
            rows[y] = ConvertChangedRow(
                primary->pixels.data() + static_cast<std::size_t>(y) * primary->pitch, primary->format, y);
            ++count;
        }
    }
    Finish(rows, count);
}

void PresentFrame(const std::uint16_t* pixels, int pitchPixels, const DisplayFormat& format)
{
    std::uint8_t all[kDisplayHeight];
    std::fill(all, all + kDisplayHeight, std::uint8_t{1});
    PresentFrameRows(pixels, pitchPixels, format, all);
}

void PresentFrameRows(const std::uint16_t* pixels, int pitchPixels, const DisplayFormat& format,
    const std::uint8_t* changedRows)
{
    std::uint8_t rows[kDisplayHeight] = {};
    int count = 0;
    if (pixels && changedRows && pitchPixels >= kDisplayWidth && ValidFormat16(format)) {
        for (int y = 0; y < kDisplayHeight; ++y) {
            if (!changedRows[y])
                continue;
            rows[y] = ConvertChangedRow(
                reinterpret_cast<const std::uint8_t*>(pixels + static_cast<std::size_t>(y) * pitchPixels),
                format, y);
            ++count;
        }
    }
    Finish(rows, count);
}

bool ReadPresentedFrame(std::vector<std::uint32_t>& out)
{
    if (!D().presented)
        return false;
    out = D().shown;
    return true;
}

std::uint64_t DisplayPresentCount()
{
    return D().presents;
}

int WindowShowsForTest()
{
    return D().windowShows;
}

int LastPresentedRowCount()
{
    return D().lastRows;
}

void SetPresentPacedForTest(bool paced)
{
    D().paced = paced;
}

void SetDesktopFormatForTest(const DisplayFormat& format)
{
    D().desktop = format;
}

void SetFullscreenFormatForTest(const DisplayFormat& format)
{
    D().fullscreenMode = format;
}

void LoseSurfacesForTest()
{
    for (DisplaySurface* s : D().surfaces)
        s->lost = true;
}

void SetDisplayMissingForTest(bool missing)
{
    D().missing = missing;
}

void ResetDisplayForTest()
{
    DisplayState& d = D();
    d.loads = 0;
    d.missing = false;
    d.fullscreen = false;
    d.desktop = kDisplayFormat565;
    d.fullscreenMode = kDisplayFormat565;
    std::fill(d.shown.begin(), d.shown.end(), 0u);
    d.presented = false;
    d.lastRows = 0;
    d.showAgain = true;
    d.windowShows = 0;
    d.paced = false;
    host::DropDisplayTexture();
    ApplyFullscreen();
}

} // namespace plat
