// Speed of markup text: a paragraph of about 10 KB (words of the markup tests' font, with a
// colour escape and a font tag now and then) laid out with pml_render into a layout 600
// units wide, and the same paragraph laid out and flushed into a render queue through the
// fonts' batches and the host's immediate cache. The shared
// buffer holds some 4,000 glyphs, so the paragraph goes in four pieces of about 2.5 KB,
// each emptied (or flushed) before the next continues where it stopped. Items per second
// count the glyphs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/gfx_front.h"
#include "platform/os/os_library.h"
#include "rendbase/rend_entry.h"
#include "zxcore/log/message.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/pml/pml.h"
#include "zxshared/pml/pml_draw.h"
#include "zxshared/pml/pml_layout.h"
#include "zxshared/pml/tests/pml_host_world.h"
#include "zxshared/pml/tests/pml_test_font.h"
#include "zxshared/render/r_queue.h"

namespace zelvo {
namespace {

constexpr size_t PIECE_SIZE = 2500;
constexpr size_t PARAGRAPH_SIZE = 10000;

// About PARAGRAPH_SIZE bytes of words from the font's letters in pieces of about
// PIECE_SIZE; every glyph is laid out.
std::vector<std::string> paragraph(size_t* glyphs)
{
    const char* const words[] = {"ABBA", "CAFE", "DEAF", "FADED", "BEAD", "ACE", "GAB", "DECADE"};
    std::vector<std::string> pieces(1);
    size_t size = 0, count = 0;
    for (unsigned i = 0; size < PARAGRAPH_SIZE; ++i) {
        std::string text;
        if (i % 40 == 0) text += "\\r";
        if (i % 40 == 20) text += "\\w";
        if (i % 100 == 50) text += "<font face=/system/font/default.font>";
        if (i % 100 == 99) text += "</font>";
        const std::string word = words[i % 8];
        text += word + " ";
        count += word.size() + 1;
        if (pieces.back().size() >= PIECE_SIZE) pieces.emplace_back();
        pieces.back() += text;
        size += text.size();
    }
    *glyphs = count;
    return pieces;
}

// Quiet while it lives: the world's start-up and the layout say nothing worth timing.
class quiet_log_t : public message_handler_t {
public:
    void process_message(const string&, message_t::type_t) override {}
};

class pml_bench_world_t {
public:
    pml_bench_world_t() : world_({{"system/font/default.font", PML_TEST_FONT}, {"font/test.mat", "m"}})
    {
        pieces = paragraph(&glyphs);
    }

    // Lays the paragraph out, handing each piece's items to done.
    template <typename done_fn>
    void lay_out(done_fn done)
    {
        pml_shared_buffer()->reset();
        pml_set_bounds(1024, 768, ui_rect_t{10, 610, 760, -1e6f}, false);
        for (const std::string& piece : pieces) {
            pml_render(piece.c_str());
            done();
        }
    }

    std::vector<std::string> pieces;
    size_t glyphs = 0;

private:
    pml_host_world_t world_;
};

void pml_layout_paragraph(benchmark::State& state)
{
    quiet_log_t quiet;
    pml_bench_world_t world;
    size_t laid_out = 0;
    for (auto _ : state) {
        laid_out = 0;
        world.lay_out([&laid_out] {
            pml_buffer_t* buffer = pml_shared_buffer();
            laid_out += static_cast<size_t>(buffer->get_item_count());
            benchmark::DoNotOptimize(buffer->get_end());
            buffer->reset();
        });
    }
    if (laid_out != world.glyphs) state.SkipWithError("the paragraph was not laid out whole");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * world.glyphs));
}
BENCHMARK(pml_layout_paragraph)->Unit(benchmark::kMicrosecond);

// With the host's graphics front end and its devices (the immediate cache the fonts' runs
// go into), started and stopped around the benchmark.
class graphics_t {
public:
    graphics_t()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        gfx_shared_init(os_library_open_program());
        gfx_register();
        gfx_init_devices();
    }
    ~graphics_t()
    {
        gfx_shutdown_devices();
        gfx_unregister();
    }
};

void pml_layout_and_flush_paragraph(benchmark::State& state)
{
    quiet_log_t quiet;
    pml_bench_world_t world;
    graphics_t graphics;
    r_queue_t* queue = gfx_queue_alloc();
    unsigned protos = 0;
    for (auto _ : state) {
        world.lay_out([queue] {
            pml_flush_buff(pml_shared_buffer(), queue, 0, 0);
            pml_shared_buffer()->reset();
        });
        protos = gfx_queue_proto_array(queue)->get_count();
        gfx_queue_flush(queue);
        gfx_cache_sweep();  // a frame's end
    }
    if (protos == 0) state.SkipWithError("nothing was drawn");
    state.counters["protos"] = static_cast<double>(protos);
    gfx_queue_free(queue);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * world.glyphs));
}
BENCHMARK(pml_layout_and_flush_paragraph)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelvo
