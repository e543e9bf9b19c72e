/*
 * Lets tests look at what was sent to a fake render context, as text lines or as typed records.
 * The methods of effect_context_t shown here work on the one file-level context, which starts out
 * null, so gfx_context_reset() has to run before they are used.
 */
#include "zxshared/effect/tests/effect_context.h"

#include <memory>

#include "rendbase/testing/fake_context.h"
#include "zxshared/resource/c_item.h"

namespace zelvo::test {

namespace {

std::unique_ptr<fake_context_t> context;
effect_context_t facade;

std::string name_of(const void* item)
{
    return item ? static_cast<const c_item_t*>(item)->get_name() : "null";
}

// The cast drops the fraction toward zero: 2.75 gives "2" and -0.5 gives "0".
std::string number(double value)
{
    return std::to_string(static_cast<long long>(value));
}

std::string line_of(const fake_call_t& call)
{
    std::string line = call.name;
    // Stream calls are summed up from their record: 2 slots and 24 vertices read "vertex_stream 2
    // 24".
    if (call.name == "vertex_stream") {
        const r_vertex_stream_t streams = call.record_as<r_vertex_stream_t>();
        return line + " " + std::to_string(streams.slot_count) + " " + std::to_string(streams.vertex_count);
    }
    if (call.name == "index_stream") return line + " " + std::to_string(call.record_as<r_index_stream_t>().index_count);
    for (const void* object : call.objects) line += " " + name_of(object);
    if (!call.text.empty()) line += " " + call.text;
    // The uniforms' values follow their type and address; they are read by uniform_values.
    const size_t numbers = call.name == "uniform" ? 2 : call.values.size();
    // A uniform call with the values 5, 3, 0.5 and 1 gives "uniform 5 3", and uniform_values
    // returns 0.5 and 1 for it.
    for (size_t i = 0; i < numbers && i < call.values.size(); ++i) line += " " + number(call.values[i]);
    return line;
}

}  // namespace

std::vector<std::string> effect_context_t::calls() const
{
    std::vector<std::string> lines;
    for (const fake_call_t& call : context->calls.calls) lines.push_back(line_of(call));
    return lines;
}

std::vector<r_vertex_stream_t> effect_context_t::vertex_streams() const
{
    std::vector<r_vertex_stream_t> records;
    for (const fake_call_t& call : context->calls.calls) {
        if (call.name == "vertex_stream") records.push_back(call.record_as<r_vertex_stream_t>());
    }
    return records;
}

std::vector<r_index_stream_t> effect_context_t::index_streams() const
{
    std::vector<r_index_stream_t> records;
    for (const fake_call_t& call : context->calls.calls) {
        if (call.name == "index_stream") records.push_back(call.record_as<r_index_stream_t>());
    }
    return records;
}

std::vector<std::vector<float>> effect_context_t::uniform_values() const
{
    std::vector<std::vector<float>> values;
    for (const fake_call_t& call : context->calls.calls) {
        // The size test keeps begin() + 2 within the values; a call with exactly two yields an
        // empty entry.
        if (call.name == "uniform" && call.values.size() >= 2)
            values.emplace_back(call.values.begin() + 2, call.values.end());
    }
    return values;
}

void effect_context_t::clear()
{
    // Only the recorded calls go; addresses given to set_address stay until gfx_context_reset()
    // replaces the context.
    context->calls.clear();
}

void effect_context_t::set_address(const std::string& name, int address)
{
    context->uniform_addresses[name] = address;
}

r_context_t* effect_context_t::get()
{
    return context.get();
}

effect_context_t& gfx_context()
{
    return facade;
}

void gfx_context_reset()
{
    // The previous context is destroyed here, so pointers obtained earlier from get() or
    // test_context() no longer hold.
    context = std::make_unique<fake_context_t>(nullptr);
}

r_context_t* test_context()
{
    return facade.get();
}

}  // namespace zelvo::test
