/*
 * Feeds "#var" texts to r_param_parse_text and checks three results: the return value, the table
 * of entries it fills and the messages it logs. Two helpers flatten the table and the log into
 * strings, so that one list of cases can state whole results and be compared at once. Each case
 * starts with a new log and a new table; a separate test parses two texts into one table to show
 * that entries add up. The remaining tests cover name lengths, characters echoed to the standard
 * output, lookup by name and the float counts of the type codes.
 */
#include "rendbase/r_param.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

// Each entry as "name type kind size {index element, ...}".
std::vector<std::string> describe(const r_param_info_t& info)
{
    std::vector<std::string> out;
    for (const r_param_entry_t& entry : info) {
        // Type and kind appear as their raw codes, so changing the value of a code changes the
        // expected strings as well. In "tex 8 0 1 {3}" the type is 8, the kind 0, the size 1 and
        // the only binding has index 3.
        std::string text = std::string(entry.name.c_str()) + " " + std::to_string(entry.type) + " " +
                           std::to_string(entry.kind) + " " + std::to_string(entry.size) + " {";
        const char* separator = "";
        for (const r_param_binding_t& binding : entry.bindings) {
            // The cast to int makes an index with all 32 bits set read as -1, which is how the
            // case bound to "null" is written.
            text += separator + std::to_string(int(binding.index));
            if (binding.element_length) text += std::string(" ") + binding.element.c_str();
            // A stored length that disagrees with its text is reported here, whichever test asked
            // for the description; the expectation is not fatal, so the string is still completed.
            EXPECT_EQ(binding.element_length, binding.element.length());
            separator = ", ";
        }
        out.push_back(text + "}");
    }
    return out;
}

// Keeps the order of logging but drops the message type, so the cases below say nothing about
// severity.
std::vector<std::string> messages(const capture_log_t& log)
{
    std::vector<std::string> out;
    for (const capture_log_t::entry_t& entry : log.entries) out.push_back(entry.text);
    return out;
}

// One text with its complete outcome. The lists are compared whole, so an empty one demands that
// nothing was added or logged, and entries counts for texts that fail as well.
struct var_case_t {
    const char* text;
    bool is_parsed;
    std::vector<std::string> entries;
    std::vector<std::string> messages;
};

// Reading the expected strings: float to float4 are types 0 to 3, float4x4 is 6 and sampler2D 8,
// and the half types share the codes of the float types. The kind is 0 for a texture unit, 1 for a
// constant and 2 for a vertex attribute. A register alone has size 1, "c[0], 4" has size 4, and an
// element name without a count has size 0. In the wrapping case n + 2m + 2 is -1 - 2 + 2 in 32
// bits, hence -1.
const var_case_t cases[] = {
    // Text without declarations adds nothing.
    {"", true, {}, {}},
    {"!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n", true, {}, {}},
    // "#var" only at the start of a line.
    {"x #var float4 a : c[0] : 0 : 1\n", true, {}, {}},
    // The five forms.
    {"#var float4 a : $vin.COLOR : c[2] : 0 : 1\n", true, {"a 3 1 1 {2}"}, {}},
    {"#var float4 a : : c[2] : 0 : 1\n", true, {"a 3 1 1 {2}"}, {}},
    {"#var float4 a : c[2] : 0 : 1\n", true, {"a 3 1 1 {2}"}, {}},
    {"#var float4 a : : : 0 : 1\n", true, {}, {"[r_param_parse] unused binding (a)"}},
    {"#var float4 a : c[2]\n", true, {"a 3 1 1 {2}"}, {}},
    // Used 0 adds nothing.
    {"#var float4 a : $vin.COLOR : c[2] : 0 : 0\n", true, {}, {}},
    // Bindings.
    {"#var sampler2D tex : : texunit 3 : -1 : 1\n", true, {"tex 8 0 1 {3}"}, {}},
    {"#var float4 col : $vin.COLOR : COLOR1 : 2 : 1\n", true, {"col 3 2 1 {3}"}, {}},
    {"#var float2 uv : $vin.TEXCOORD2 : TEXCOORD2 : 3 : 1\n", true, {"uv 1 2 1 {6}"}, {}},
    {"#var float3 p : $vin.POSITION : POSITION : 0 : 1\n#var float3 n : $vin.NORMAL : NORMAL : 1 : 1\n"
     "#var float4 w : $vin.ATTR1 : ATTR1 : 2 : 1\n",
     true, {"p 2 2 1 {0}", "n 2 2 1 {1}", "w 3 2 1 {13}"}, {}},
    {"#var float4x4 mvp : state.matrix.mvp : c[0], 4 : -1 : 1\n", false, {},
     {"[param parse] syntax error in (test.vp) at line 1 - token [c]"}},
    {"#var float4x4 mvp : : c[0], 4 : -1 : 1\n", true, {"mvp 6 1 4 {0}"}, {}},
    {"#var half4x4 m : $vin.m : transform.mvp, 4 : -1 : 1\n", true, {"m 6 1 4 {0 transform.mvp}"}, {}},
    {"#var float sun : : sun.ambient : -1 : 1\n", true, {"sun 0 1 0 {0 sun.ambient}"}, {}},
    {"#var half3 s : : , 3 : -1 : 1\n", true, {"s 2 1 3 {0}"}, {}},
    {"#var float4 z : : null : -1 : 1\n", true, {"z 3 1 0 {-1}"}, {}},
    {"#var float4 g : : COMBINER_GLOBAL_CONST 1 : -1 : 1\n", true, {"g 3 1 1 {1}"}, {}},
    // A stage constant n[m] is register n + 2m + 2.
    {"#var float4 k : : COMBINER_STAGE_CONST 0[2] : -1 : 1\n", true, {"k 3 1 1 {6}"}, {}},
    {"#var float4 k : : COMBINER_STAGE_CONST 1[2] : -1 : 1\n", true, {"k 3 1 1 {7}"}, {}},
    // Register numbers are 32-bit: larger ones wrap.
    {"#var float4 k : : COMBINER_STAGE_CONST 4294967295[9223372036854775807] : -1 : 1\n", true,
     {"k 3 1 1 {-1}"}, {}},
    // Integers detect their base.
    {"#var float4 o : : c[010] : -1 : 1\n#var float4 h : : c[08] : -1 : 1\n#var float4 x : : c[0x10] : -1 : 1\n",
     false, {"o 3 1 1 {8}", "h 3 1 1 {0}"}, {"[param parse] syntax error in (test.vp) at line 3 - token [x10]"}},
    // Varyings and outputs add nothing.
    {"#var float4 o : $vout.POSITION : HPOS : -1 : 1\n#var float4 t : $vout.TEX0 : TEX0 : -1 : 1\n"
     "#var float4 c : $vout.COLOR : COL0 : -1 : 1\n#var float4 f : $vout.COLOR : COL : -1 : 1\n"
     "#var float d : $vout.DEPTH : DEPTH : -1 : 1\n#var float g : $vout.FOG : FOGC : -1 : 1\n",
     true, {}, {}},
    // Register names C and TEXUNIT with a number are skipped.
    {"#var float4 a : : C12 : -1 : 1\n", true, {}, {"[r_param_parse] unused binding (a)"}},
    {"#var sampler2D t : : texunit 0 TEXUNIT0 : -1 : 1\n", true, {"t 8 0 1 {0}"}, {}},
    // Names with subscripts.
    {"#var float4 lights[2] : : c[8] : -1 : 1\n#var float4 m[1] <null atom> [3] : : c[9] : -1 : 1\n", true,
     {"lights[2] 3 1 1 {8}", "m[1][3] 3 1 1 {9}"}, {}},
    // One name twice: one entry with two bindings; another type or size is refused.
    {"#var float4 a[0] : : c[4] : -1 : 1\n#var float4 a[0] : : c[5] : -1 : 1\n", true, {"a[0] 3 1 1 {4, 5}"},
     {}},
    {"#var float4 a : : c[4] : -1 : 1\n#var float3 a : : c[5] : -1 : 1\n#var float4 a : : c[6], 2 : -1 : 1\n",
     true, {"a 3 1 1 {4}"},
     {"[param parse] test.vp : a with ambiguous types!", "[param parse] test.vp : a with ambiguous types!"}},
    // Keywords lose against longer identifiers.
    {"#var float4x3 a : c[0]\n", false, {}, {"[param parse] syntax error in (test.vp) at line 1 - token [float4x3]"}},
    {"#var float4 a : COLOR1x\n", true, {"a 3 1 0 {0 COLOR1x}"}, {}},
    // A syntax error keeps what came before it and names its line and token.
    {"#var float4 a : c[0] : 0 : 1\n\n#var float4 b : c[ : 0 : 1\n#var float4 c : c[1] : 0 : 1\n", false,
     {"a 3 1 1 {0}"}, {"[param parse] syntax error in (test.vp) at line 3 - token [:]"}},
    {"#var float4 a : c[0]", false, {}, {"[param parse] syntax error in (test.vp) at line 1 - token []"}},
    {"#var float4 a : c[0] : 0\n", false, {}, {"[param parse] syntax error in (test.vp) at line 2 - token [\n]"}},
    {"#var vec4 a : c[0]\n", false, {}, {"[param parse] syntax error in (test.vp) at line 1 - token [vec4]"}},
    {"#var float4 : c[0]\n", false, {}, {"[param parse] syntax error in (test.vp) at line 1 - token [:]"}},
};

TEST(r_param_parse, declarations_give_their_entries_and_messages)
{
    for (const var_case_t& c : cases) {
        SCOPED_TRACE(c.text);
        capture_log_t log;
        r_param_info_t info;
        EXPECT_EQ(r_param_parse_text("test.vp", c.text, std::strlen(c.text), &info), c.is_parsed);
        // Compared even when the parse returns false, because the entries declared before a syntax
        // error stay in the table.
        EXPECT_EQ(describe(info), c.entries);
        EXPECT_EQ(messages(log), c.messages);
    }
}

TEST(r_param_parse, names_keep_63_characters_and_elements_31)
{
    const std::string long_name(70, 'n');
    const std::string long_element(40, 'e');
    // The ", 1" is needed: an element name without a count gets size 0, which would clash with the
    // size 1 of c[1], and the second declaration would be refused as ambiguous instead of adding a
    // binding.
    const std::string text = "#var float4 " + long_name + "[12345] : : " + long_element + ", 1 : -1 : 1\n#var float4 " +
                             long_name + " : : c[1] : -1 : 1\n";
    r_param_info_t info;
    ASSERT_TRUE(r_param_parse_text("test.vp", text.c_str(), text.size(), &info));
    // The first name has 70 + 7 characters, so the cut at 63 removes its subscript too and leaves
    // 63 times "n", the same as for the second name. The assertion is fatal since the next lines
    // index into the table.
    ASSERT_EQ(info.count, 1u);  // both names cut to the same 63 characters
    EXPECT_EQ(std::string(info[0].name.c_str()), long_name.substr(0, 63));
    ASSERT_EQ(info[0].bindings.count, 2u);
    EXPECT_EQ(std::string(info[0].bindings[0].element.c_str()), long_element.substr(0, 31));
    // The length is that of the shortened element, 31, and not the 40 characters of the source
    // text.
    EXPECT_EQ(info[0].bindings[0].element_length, 31u);
}

TEST(r_param_parse, other_characters_go_to_the_standard_output)
{
    // The stray characters stand both inside the declaration and after it, to show that neither
    // place disturbs the parse.
    const char text[] = "#var float4 a ; : c[0] : 0 : 1 ;(\n";
    r_param_info_t info;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(r_param_parse_text("test.vp", text, sizeof text - 1, &info));
    // The characters come out in text order, the one inside the declaration first. Fetching the
    // output also ends the capture, so a later failure message is printed normally.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ";;(");
    EXPECT_EQ(describe(info), std::vector<std::string>{"a 3 1 1 {0}"});
}

TEST(r_param_parse, appends_to_the_table_and_finds_names_exactly)
{
    r_param_info_t info;
    EXPECT_EQ(info.get_address("a"), R_PARAM_NO_INDEX);
    const char first[] = "#var float4 a : c[0]\n#var float4 b : c[1]\n";
    const char second[] = "#var float4 a : c[2]\n#var float4 C : c[3]\n";
    ASSERT_TRUE(r_param_parse_text("one.vp", first, sizeof first - 1, &info));
    // The second text repeats "a" with the same type and size, so its register 2 joins the
    // existing entry, while "C" becomes a new third entry.
    ASSERT_TRUE(r_param_parse_text("two.vp", second, sizeof second - 1, &info));
    EXPECT_EQ(describe(info), (std::vector<std::string>{"a 3 1 1 {0, 2}", "b 3 1 1 {1}", "C 3 1 1 {3}"}));
    EXPECT_EQ(info.get_address("b"), 1u);
    EXPECT_EQ(info.get_address("C"), 2u);
    // Lookup respects case, so "C" is not found as "c", and the next line shows that a subscript
    // is not stripped to reach "a".
    EXPECT_EQ(info.get_address("c"), R_PARAM_NO_INDEX);
    EXPECT_EQ(info.get_address("a[0]"), R_PARAM_NO_INDEX);
}

TEST(r_param_parse, uniform_sizes_follow_the_type_codes)
{
    // Indexed by type code: the vectors give 1 to 4 floats, float4x4 at code 6 gives 4 x 4 = 16,
    // and the remaining codes give 0, among them sampler2D at 8.
    const unsigned floats[] = {1, 2, 3, 4, 0, 0, 16, 0, 0, 0, 0, 0, 0};
    for (unsigned type = 0; type < 13; ++type) EXPECT_EQ(r_param_type_floats(type), floats[type]) << type;
}

}  // namespace
}  // namespace zelvo
