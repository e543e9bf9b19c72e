// The texts of the effect description (".rfx") and texture state (".ts") tables, with what
// reading each gives. The readers' tests run them; the fuzz targets start from their texts.
#pragma once

#include <string>
#include <vector>

namespace zelvo::test {

// Rows are brace-initialised by position, so the order of these members is part of the table: a
// new or moved member means touching every row of rfx_cases.
struct rfx_case_t {
    const char* what;
    // Held as a string because the rows build it from pieces; the reader is given its data and
    // size, not a terminated text.
    std::string text;
    // What rfx_parse must return. False does not mean an empty dump: techniques closed before the
    // error stay, while class and flags show up only once the render block has closed. So a wrong
    // technique_count gives "|0[1:p,s,t,v,f]", and stray text after the whole effect still gives
    // "fx|0[1:p,s,t,v,f]".
    bool is_parsed;
    // The description after the read: "class|flags" then "[path:pass;pass]" per technique,
    // a pass as "class,state,texture,vertex,fragment".
    std::string dump;
    // Compared as a whole, text and order. The test also wants the log's total count to equal this
    // size, so an extra message of another type fails the row too.
    std::vector<std::string> errors;  // every error, in order
};

// Filled by position like rfx_case_t, with the lines handed to the sink in place of the
// description.
struct ts_case_t {
    const char* what;
    std::string text;
    // True can stand beside an error: a bad character found between lines ends the input there,
    // and the lines before it count as a complete text. Only an input that stops or goes wrong
    // inside a line gives false.
    bool is_parsed;
    // The lines handed over: "sampler=t0" (material texture slot 0), "sampler=n1" (normal
    // map slot 1) or "sampler=\"name\"", joined by " ".
    std::string lines;
    // A bad character inside a line gives two entries, the scanner's "incorrect symbol" first and
    // then the parser's syntax error naming the same character.
    std::vector<std::string> errors;  // every error, in order
};

// A complete description: two techniques, the first with two passes, the second without.
inline const char* const RFX_FIXTURE = R"(effect "sample" {
  render {
    class: "fx.test"
    flags: 3
    technique_count: 2
    technique {
      predicate { path: arb2 "any words" }
      pass_count: 2
      pass {
        class: "pass.base"
        state_setup: "/effect/base.rs"
        texture_setup: "/effect/base.ts"
        vertex_setup: "/effect/base.vp"
        fragment_setup: "/effect/base.fp"
      }
      pass {
        class: "pass.glow"
        state_setup: "/effect/glow.rs"
        texture_setup: "/effect/glow.ts"
        vertex_setup: "/effect/glow.vp"
        fragment_setup: "/effect/glow.fp"
      }
    }
    technique {
      predicate { path: nv1x }
      pass_count: 0
    }
  }
}
)";

// A one-pass technique body for the short cases.
inline std::string rfx_pass(const char* pass_class)
{
    // The four setups come in the one order the reader accepts, and their one-letter values make
    // the pass dump as "p,s,t,v,f" for the class "p". There is no line feed in it, so it never
    // shifts the line number a row expects. The class goes between quotes as it is and must not
    // hold a double quote.
    return std::string("pass { class: \"") + pass_class +
           "\" state_setup: \"s\" texture_setup: \"t\" vertex_setup: \"v\" fragment_setup: \"f\" }";
}

// A description around technique texts.
inline std::string rfx_effect(const std::string& head, const std::string& techniques)
{
    return "effect \"e\" { render { class: \"fx\" " + head + " " + techniques + " } }";
}

// Builds the table anew on each call and returns it by value, so a caller may change its copy. In
// the dumps a path name shows as its number: arb 1, arb1 3, arb2 5, nv1x 6, nv2x 8, nv3x 10, nv4x
// 12, r2xx 14.
inline std::vector<rfx_case_t> rfx_cases()
{
    // One character more than the 255 a string keeps, the shortest length that shows the cut.
    const std::string long_name(256, 'n');
    // One whole technique on a single line, dumped as "[1:p,s,t,v,f]". Rows that test line numbers
    // put their own line feeds around it.
    const std::string one =
        "technique { predicate { path: arb } " + std::string("pass_count: 1 ") + rfx_pass("p") + " }";
    return {
        {"the fixture",
         RFX_FIXTURE,
         true,
         "fx.test|3[5:pass.base,/effect/base.rs,/effect/base.ts,/effect/base.vp,/effect/base.fp;"
         "pass.glow,/effect/glow.rs,/effect/glow.ts,/effect/glow.vp,/effect/glow.fp][6:]",
         {}},
        {"flags left out are 0", rfx_effect("technique_count: 1", one), true, "fx|0[1:p,s,t,v,f]", {}},
        {"a technique without a pass_count line",
         rfx_effect("technique_count: 1", "technique { predicate { path: arb1 } }"),
         true,
         "fx|0[3:]",
         {}},
        {"technique_count one too high: the render block's closing line",
         "effect \"e\" { render { class: \"fx\" technique_count: 3\n" + one + "\n" + one + "\n}\n}",
         false,
         "|0[1:p,s,t,v,f][1:p,s,t,v,f]",
         {"[rfx parse] actual number of techniques differs from technique_count at line 4 - token [}]"}},
        {"fewer passes than pass_count: the token after the passes",
         rfx_effect("technique_count: 1",
                    "technique { predicate { path: arb }\npass_count: 2\n" + rfx_pass("p") + "\n}"),
         false,
         "|0",
         {"[rfx parse] actual number of passes is different from pass_count at line 4 - token [}]"}},
        {"more passes than pass_count",
         rfx_effect("technique_count: 1", "technique { predicate { path: arb } pass_count: 0 " + rfx_pass("p") + " }"),
         false,
         "|0",
         {"[rfx parse] actual number of passes is different from pass_count at line 1 - token [}]"}},
        {"setup lines out of order",
         rfx_effect("technique_count: 1",
                    "technique { predicate { path: arb } pass_count: 1\npass { class: \"p\" state_setup: \"s\"\n"
                    "vertex_setup: \"v\" texture_setup: \"t\" fragment_setup: \"f\" } }"),
         false,
         "|0",
         {"[rfx parse] syntax error at line 3 - token [vertex_setup]"}},
        {"010 is octal 8, 08 is 0",
         rfx_effect("flags: 010 technique_count: 01", "technique { predicate { path: arb } pass_count: 08 }"),
         true,
         "fx|8[1:]",
         {}},
        {"a number past 32 bits stays at the largest",
         rfx_effect("flags: 99999999999 technique_count: 1", "technique { predicate { path: arb } }"),
         true,
         "fx|4294967295[1:]",
         {}},
        {"a huge technique_count is a count like any other, not a reservation",
         rfx_effect("technique_count: 99999999999", one),
         false,
         "|0[1:p,s,t,v,f]",
         {"[rfx parse] actual number of techniques differs from technique_count at line 1 - token [}]"}},
        {"a 256-character string keeps 255",
         "effect \"e\" { render { class: \"" + long_name + "\" technique_count: 1 " + one + " } }",
         true,
         std::string(255, 'n') + "|0[1:p,s,t,v,f]",
         {}},
        {"upper-case keywords are skipped into a syntax error",
         "EFFECT \"e\" { render { class: \"fx\" technique_count: 1 " + one + " } }",
         false,
         "|0",
         {"[rfx parse] syntax error at line 1 - token [\"e\"]"}},
        {"keywords need no delimiter; other characters are skipped",
         "effects\"e\"{renderer{classic:\"fx\"FLAGS flags:1;technique_count:1 techniques{predicate{pathway:arb2x}}}}",
         true,
         "fx|1[5:]",
         {}},
        {"a technique without a path takes 0, later ones the path before them",
         rfx_effect("technique_count: 4",
                    "technique { predicate { \"first\" } } technique { predicate { path: nv2x } } "
                    "technique { predicate { \"again\" } } technique { predicate { path: nv3x path: nv4x } }"),
         true,
         "fx|0[0:][8:][8:][12:]",
         {}},
        {"every path name",
         rfx_effect("technique_count: 8",
                    "technique { predicate { path: arb } } technique { predicate { path: arb1 } } "
                    "technique { predicate { path: arb2 } } technique { predicate { path: nv1x } } "
                    "technique { predicate { path: nv2x } } technique { predicate { path: nv3x } } "
                    "technique { predicate { path: nv4x } } technique { predicate { path: r2xx } }"),
         true,
         "fx|0[1:][3:][5:][6:][8:][10:][12:][14:]",
         {}},
        {"a predicate without conditions",
         rfx_effect("technique_count: 1", "technique { predicate { } }"),
         false,
         "|0",
         {"[rfx parse] syntax error at line 1 - token [}]"}},
        {"a pass without pass_count",
         rfx_effect("technique_count: 1", "technique { predicate { path: arb } " + rfx_pass("p") + " }"),
         false,
         "|0",
         {"[rfx parse] syntax error at line 1 - token [pass]"}},
        {"a render block without techniques",
         rfx_effect("technique_count: 0", ""),
         false,
         "|0",
         {"[rfx parse] syntax error at line 1 - token [}]"}},
        {"text after the effect",
         rfx_effect("technique_count: 1", one) + "\neffect",
         false,
         "fx|0[1:p,s,t,v,f]",
         {"[rfx parse] syntax error at line 2 - token [effect]"}},
        {"an empty text", "", false, "|0", {"[rfx parse] syntax error at line 1 - token []"}},
        {"the end inside the render block",
         "effect \"e\" { render {\nclass: \"fx\"\n",
         false,
         "|0",
         {"[rfx parse] syntax error at line 3 - token []"}},
        {"a double quote that nothing closes is skipped",
         "effect \"e {",
         false,
         "|0",
         {"[rfx parse] syntax error at line 1 - token [{]"}},
        {"line feeds inside strings are not counted",
         "effect \"two\nlines\" {\n render { class: 7",
         false,
         "|0",
         {"[rfx parse] syntax error at line 2 - token [7]"}},
    };
}

// Covers the scanner and the parser together; which of them complains shows in the message prefix,
// "t_state_scan:" or "[.ts parse]".
inline std::vector<ts_case_t> ts_cases()
{
    // The longest match decides between keyword and identifier: "material.texture[0]" is a slot,
    // but a following x makes the whole of it an identifier, which cannot stand after the colon.
    // Slot numbers follow the octal rule, so normalmap[010] is n8. A comment needs its line feed;
    // without one its first character is an incorrect symbol and ends the input, yet the finished
    // line before it keeps the result true. After "@" in "lit: \"a\" @ x: y" nothing more is read,
    // so x gives neither a line nor an error.
    return {
        {"a material texture slot", "tex: material.texture[0]", true, "tex=t0", {}},
        {"a blank before the bracket",
         "tex: material.texture [0]",
         false,
         "",
         {"[.ts parse] syntax error at line 1 - token [material.texture]"}},
        {"more after the bracket makes an identifier",
         "tex: material.texture[0]x",
         false,
         "",
         {"[.ts parse] syntax error at line 1 - token [material.texture[0]x]"}},
        {"normal maps, texture objects, comments and numbers",
         "# samplers\nbase_map: material.texture[7]\r\n\tbump.map: material.normalmap[010] // octal\n"
         "$cube: \"/system/cube.tobj\"\n",
         true,
         "base_map=t7 bump.map=n8 $cube=\"/system/cube.tobj\"",
         {}},
        {"two lines for one sampler are both handed over",
         "tex: material.texture[1]\ntex: material.texture[2]",
         true,
         "tex=t1 tex=t2",
         {}},
        {"an empty text", "", true, "", {}},
        {"a comment at the end without a line feed is an incorrect symbol",
         "tex: material.texture[3]\n# last",
         true,
         "tex=t3",
         {"t_state_scan: incorrect symbol encountered: #"}},
        {"\"//\" at the end without a line feed",
         "tex: material.texture[3] //",
         true,
         "tex=t3",
         {"t_state_scan: incorrect symbol encountered: /"}},
        {"a bad character after a complete line ends the input",
         "tex: material.texture[4]\nlit: \"a\" @ x: y",
         true,
         "tex=t4 lit=\"a\"",
         {"t_state_scan: incorrect symbol encountered: @"}},
        {"a bad character inside a line",
         "tex: material.texture[4]\nlit: @\"a\"",
         false,
         "tex=t4",
         {"t_state_scan: incorrect symbol encountered: @", "[.ts parse] syntax error at line 2 - token [@]"}},
        {"a one-letter name is no identifier",
         "s: material.texture[0]",
         true,
         "",
         {"t_state_scan: incorrect symbol encountered: s"}},
        {"a number where a sampler belongs",
         "12: material.texture[0]",
         false,
         "",
         {"[.ts parse] syntax error at line 1 - token [12]"}},
        {"the end inside a line", "tex:\n\n", false, "", {"[.ts parse] syntax error at line 3 - token []"}},
        {"names keep 63 characters",
         std::string(70, 'a') + ": \"" + std::string(70, 'b') + "\"",
         true,
         std::string(63, 'a') + "=\"" + std::string(63, 'b') + "\"",
         {}},
        {"line feeds inside strings are not counted",
         "tex: \"a\nb\"\n:",
         false,
         "tex=\"a\nb\"",
         {"[.ts parse] syntax error at line 2 - token [:]"}},
    };
}

}  // namespace zelvo::test
