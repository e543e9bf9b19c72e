/*
 * Turns the text of a model recipe into a model_recipe_t, one line at a time, and stops at the
 * first fault with a message that names the source and line. A line goes to the handler of the
 * block it stands in: the top level, or an open piece, animation or mesh. A block is gathered in a
 * member of the parser and joins the recipe when its "end" line has passed the block's checks.
 * Rules that need the whole recipe, such as materials against looks, wait for finish(). Names and
 * indexes refer to earlier lines, so bones, parts, sets and material rows come before their use.
 */
#include "tools/modelwrite/model_recipe.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "tools/modelwrite/model_shapes.h"
#include "zxcore/text/name_token.h"

namespace zelvo {

namespace {

// The block the parser is in. Blocks do not nest: they are opened from the top level, and their
// "end" leads back to it.
enum class context_t { top, piece, animation, mesh };

// Serves for one parse, as the line count, the open block and the error are not reset. It writes
// straight into the caller's recipe, which must outlive it; after a failure that recipe holds
// whatever was read up to then.
class parser_t {
public:
    parser_t(const std::string& source, model_recipe_t* out) : source_(source), out_(out) {}

    bool parse(const std::string& text);
    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& reason, int line = 0)
    {
        if (error_.empty()) error_ = source_ + ":" + std::to_string(line ? line : line_) + ": " + reason;
        return false;
    }

    bool line(const std::vector<std::string>& words);
    bool top(const std::vector<std::string>& words);
    bool piece(const std::vector<std::string>& words);
    bool animation(const std::vector<std::string>& words);
    bool mesh(const std::vector<std::string>& words);
    bool primitive(const std::vector<std::string>& words);
    bool finish_piece();
    bool finish_animation();
    bool finish();

    // Numbers from words[first] on: exactly count of them (any multiple of count when
    // multiple is set).
    bool floats(const std::vector<std::string>& words, size_t first, size_t count, std::vector<float>* out,
                bool multiple = false);
    bool unsigned_of(const std::string& word, uint32_t max, uint32_t* out);
    bool bytes4(const std::vector<std::string>& words, size_t first, std::vector<uint32_t>* out);
    bool token(const std::string& word, uint64_t* out);
    bool bone_index(const std::string& word, uint8_t* out);
    model_recipe_part_t* current_part(const char* what);

    std::string source_;
    model_recipe_t* out_;
    std::string error_;
    int line_ = 0;
    context_t context_ = context_t::top;
    // The open piece; piece() fills it and finish_piece() copies it into the recipe.
    model_recipe_piece_t piece_;
    // Set once a box, quad or cylinder has made the piece's vertices. From then on a second
    // generator or a list of positions, normals, texcoords or indices is refused.
    bool has_generator_ = false;
    bool has_color_ = false;  // "color": one colour for every vertex
    uint32_t color_ = 0;
    model_recipe_animation_t animation_;
    model_recipe_mesh_t mesh_;
    // The collision primitive that opened the mesh block. It waits here because its mesh index is
    // known when the block ends.
    model_recipe_primitive_t mesh_primitive_;
    // Line of the "mesh" word, used for faults that show up at the block's "end".
    int mesh_line_ = 0;
};

// Splits at white space, which includes a carriage return, so files with either kind of line
// ending read the same. A blank line gives no words.
std::vector<std::string> words_of(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Feeds the lines to line() until one fails, then checks that no block is still open before it
// runs the checks over the whole recipe.
bool parser_t::parse(const std::string& text)
{
    std::istringstream in(text);
    for (std::string text_line; std::getline(in, text_line);) {
        ++line_;
        const std::vector<std::string> words = words_of(text_line);
        // A '#' starts a comment when it opens the line; further along it is part of an ordinary
        // word. Skipped lines have been counted already, so the numbers in messages match the
        // file.
        if (words.empty() || words[0][0] == '#') continue;
        if (!line(words)) return false;
    }
    ++line_;
    if (context_ != context_t::top) return fail("\"end\" is missing");
    return finish();
}

bool parser_t::line(const std::vector<std::string>& words)
{
    switch (context_) {
    case context_t::piece: return piece(words);
    case context_t::animation: return animation(words);
    case context_t::mesh: return mesh(words);
    case context_t::top: break;
    }
    return top(words);
}

// Appends to out without clearing it. That is what lets a long list run over several "positions"
// lines, and why a caller that reuses a vector must empty it first. With multiple set and a count
// of 3, 6 numbers pass while 7 or none fail. The message takes its key from words[0], so callers
// that pass a shortened list keep the key in front.
bool parser_t::floats(const std::vector<std::string>& words, size_t first, size_t count, std::vector<float>* out,
                      bool multiple)
{
    // The sizes are unsigned, so the subtraction is made only when there is something past first;
    // otherwise it would wrap to a huge count.
    const size_t given = words.size() > first ? words.size() - first : 0;
    if (multiple ? given == 0 || given % count : given != count)
        return fail("'" + words[0] + "' needs " + (multiple ? "groups of " : "") + std::to_string(count) +
                    " numbers");
    for (size_t i = first; i < words.size(); ++i) {
        char* end = nullptr;
        const float value = std::strtof(words[i].c_str(), &end);
        // A word with anything left after its number is refused, and so is one with no number at
        // all, as strtof then stops at its first character. The finite check turns away inf and
        // nan, and values too large for a float, such as 1e99.
        if (*end || !std::isfinite(value)) return fail("'" + words[i] + "' is not a number");
        out->push_back(value);
    }
    return true;
}

bool parser_t::unsigned_of(const std::string& word, uint32_t max, uint32_t* out)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(word.c_str(), &end, 10);
    // strtoul accepts a minus sign and wraps the value round, so the sign has to be looked for in
    // the word itself. The check against max also keeps the cast to 32 bits from losing anything.
    if (word.empty() || *end || word[0] == '-' || value > max)
        return fail("'" + word + "' is not a whole number from 0 to " + std::to_string(max));
    *out = uint32_t(value);
    return true;
}

// Packs four numbers into one word with the first in the lowest byte: 1 2 3 4 becomes 0x04030201.
// Appends like floats(), so a list may go on over several lines.
bool parser_t::bytes4(const std::vector<std::string>& words, size_t first, std::vector<uint32_t>* out)
{
    if (words.size() <= first || (words.size() - first) % 4)
        return fail("'" + words[0] + "' needs groups of 4 bytes");
    for (size_t i = first; i < words.size(); i += 4) {
        uint32_t packed = 0;
        for (size_t b = 0; b < 4; ++b) {
            uint32_t value = 0;
            if (!unsigned_of(words[i + b], 255, &value)) return false;
            packed |= value << (8 * b);
        }
        out->push_back(packed);
    }
    return true;
}

bool parser_t::token(const std::string& word, uint64_t* out)
{
    // string_to_token decides what counts as a name. Names that become tokens all pass through
    // here, so they share one rule and one message.
    if (!string_to_token(out, string(word.c_str())))
        return fail("'" + word + "' is not a name (at most 12 of 0-9, a-z and _)");
    return true;
}

// Finds a bone among those read so far, so a bone line must stand above the lines that use it. If
// a name is given twice, the first one is found. The cast holds because top() stops at 255 bones,
// which makes 254 the highest index.
bool parser_t::bone_index(const std::string& word, uint8_t* out)
{
    for (size_t i = 0; i < out_->bones.size(); ++i) {
        if (out_->bones[i].name == word) {
            *out = uint8_t(i);
            return true;
        }
    }
    return fail("unknown bone '" + word + "'");
}

// Reports the fault itself, so a caller that gets null just returns false. The pointer goes into
// the parts vector and holds until the next part is added.
model_recipe_part_t* parser_t::current_part(const char* what)
{
    if (out_->parts.empty()) {
        fail(std::string("a ") + what + " before any part");
        return nullptr;
    }
    return &out_->parts.back();
}

// Handles a line outside the blocks. Most keys add one finished entry to the recipe; "piece",
// "animation" and "mesh" start a block and change the context, so the following lines go
// elsewhere.
bool parser_t::top(const std::vector<std::string>& w)
{
    const std::string& key = w[0];
    if (key == "bounds") {
        std::vector<float> v;
        if (!floats(w, 1, 4, &v)) return false;
        out_->has_bounds = true;
        std::copy(v.begin(), v.end(), out_->bounds);
        return true;
    }
    if (key == "bone") {
        if (w.size() != 6) return fail("'bone' needs a name, a parent and 3 numbers");
        model_recipe_bone_t bone;
        if (!token(w[1], &bone.token)) return false;
        // Indexes run from 0 to 254, because a parent of 255 means that the bone has none.
        if (out_->bones.size() >= 255) return fail("at most 255 bones");
        bone.name = w[1];
        if (w[2] != "-" && !bone_index(w[2], &bone.parent)) return false;
        std::vector<float> v;
        if (!floats(w, 3, 3, &v)) return false;
        // Keeps both the offset from the parent and the place in the model. With a parent at 1 0
        // 0, a bone given as 0 2 0 ends up at 1 2 0. One addition is enough because the parent
        // stands above and already has its own sum.
        for (int i = 0; i < 3; ++i) {
            bone.local[i] = v[i];
            bone.model[i] = v[i] + (bone.parent == 255 ? 0.0f : out_->bones[bone.parent].model[i]);
        }
        out_->bones.push_back(bone);
        return true;
    }
    if (key == "part") {
        if (w.size() != 2) return fail("'part' needs a name");
        model_recipe_part_t part;
        if (!token(w[1], &part.token)) return false;
        // Pieces and locators lie in flat lists of the whole recipe, and a part holds the start
        // and length of its run. After 2 pieces, the next part starts at 2. New entries are
        // counted to the last part, which keeps the runs unbroken.
        part.first_piece = uint32_t(out_->pieces.size());
        part.first_locator = uint32_t(out_->locators.size());
        out_->parts.push_back(part);
        return true;
    }
    if (key == "locator") {
        model_recipe_part_t* part = current_part("locator");
        if (!part) return false;
        if (w.size() < 5) return fail("'locator' needs a name and 3 numbers");
        model_recipe_locator_t locator;
        if (!token(w[1], &locator.token)) return false;
        locator.name = w[1];
        std::vector<float> v;
        // Passes the first five words alone, since floats() would otherwise take the options after
        // the position for numbers.
        if (!floats(std::vector<std::string>(w.begin(), w.begin() + 5), 2, 3, &v)) return false;
        std::copy(v.begin(), v.end(), locator.position);
        for (size_t i = 5; i < w.size(); ++i) {
            if (w[i] == "notext") {
                locator.has_text = false;
            } else if (w[i] == "rotation" && i + 4 < w.size()) {
                std::vector<float> q;
                // The key goes in front so that a message from floats() names "rotation" and not
                // the locator.
                std::vector<std::string> sub = {"rotation"};
                sub.insert(sub.end(), w.begin() + long(i) + 1, w.begin() + long(i) + 5);
                if (!floats(sub, 1, 4, &q)) return false;
                std::copy(q.begin(), q.end(), locator.rotation);
                // Steps over the four numbers, and the loop's own step then passes the word
                // itself: from 5 to 9, then to 10. A rotation with fewer than four words after it
                // does not get here and is reported as unexpected.
                i += 4;
            } else {
                return fail("unexpected '" + w[i] + "'");
            }
        }
        out_->locators.push_back(locator);
        ++part->locator_count;
        return true;
    }
    if (key == "piece") {
        if (!current_part("piece")) return false;
        if (w.size() != 2) return fail("'piece' needs a material index");
        // Starts from an empty piece, so nothing of the one before carries over. The material is
        // checked against the looks in finish(), as the looks may come further down.
        piece_ = model_recipe_piece_t();
        piece_.line = line_;
        has_generator_ = has_color_ = false;
        if (!unsigned_of(w[1], 0xFFFFFFFE, &piece_.material)) return false;
        context_ = context_t::piece;
        return true;
    }
    if (key == "property") {
        model_recipe_part_t* part = current_part("property");
        if (!part) return false;
        if (w.size() < 4) return fail("'property' needs a name, a type and its value");
        model_recipe_property_t property;
        // Kept for finish(): the number of values must equal the number of variants, which may be
        // declared below this line.
        property.line = line_;
        if (!token(w[1], &property.token)) return false;
        if (w[2] == "string") {
            if (w.size() != 4) return fail("a string property holds one word");
            property.type = 5;
            property.text = w[3];
        } else if (w[2] == "int" || w[2] == "bool") {
            // Both types read unsigned 32-bit numbers, so a value with a minus sign is refused.
            // The values stand in the order of the variants.
            property.type = w[2] == "int" ? 0 : 1;
            for (size_t i = 3; i < w.size(); ++i) {
                uint32_t value = 0;
                if (!unsigned_of(w[i], 0xFFFFFFFF, &value)) return false;
                property.values.push_back(value);
            }
        } else {
            return fail("unknown property type '" + w[2] + "'");
        }
        part->properties.push_back(property);
        return true;
    }
    if (key == "look") {
        if (w.size() < 3) return fail("'look' needs a name and its material paths");
        model_recipe_look_t look;
        look.line = line_;
        if (!token(w[1], &look.token)) return false;
        // A "-" keeps its place as an empty path. Dropping it would shift the ones after it, and a
        // piece finds its material by its position in this list.
        for (size_t i = 2; i < w.size(); ++i) look.paths.push_back(w[i] == "-" ? "" : w[i]);
        out_->looks.push_back(look);
        return true;
    }
    if (key == "variant") {
        if (w.size() != 2) return fail("'variant' needs a name");
        uint64_t variant = 0;
        if (!token(w[1], &variant)) return false;
        out_->variants.push_back(variant);
        return true;
    }
    if (key == "animation") {
        if (w.size() != 2) return fail("'animation' needs a name");
        animation_ = model_recipe_animation_t();
        animation_.line = line_;
        animation_.name = w[1];
        context_ = context_t::animation;
        return true;
    }
    if (key == "exit") {
        std::vector<float> v;
        if (!floats(w, 1, 6, &v)) return false;
        if (out_->exits.size() >= 6) return fail("at most 6 exits");
        model_recipe_exit_t exit;
        std::copy(v.begin(), v.begin() + 3, exit.position);
        std::copy(v.begin() + 3, v.end(), exit.direction);
        out_->exits.push_back(exit);
        return true;
    }
    if (key == "edge") {
        if (out_->exits.empty()) return fail("an edge point before any exit");
        std::vector<float> v;
        // Seven words are the key with a point and a normal. For other lengths three numbers are
        // demanded, so a line with five fails with a message that asks for 3.
        if (!floats(w, 1, w.size() == 7 ? 6 : 3, &v)) return false;
        model_recipe_exit_t& exit = out_->exits.back();
        exit.edges.insert(exit.edges.end(), v.begin(), v.begin() + 3);
        if (v.size() == 6) {
            exit.normals.insert(exit.normals.end(), v.begin() + 3, v.end());
        } else {
            // Without a normal the edge point gets one that points up, so that edges and normals
            // stay equally long and one index serves for both.
            exit.normals.insert(exit.normals.end(), {0.0f, 1.0f, 0.0f});
        }
        return true;
    }
    if (key == "materials") {
        std::vector<uint32_t> row;
        for (size_t i = 1; i < w.size(); ++i) {
            uint32_t value = 0;
            if (!unsigned_of(w[i], 0xFFFFFFFF, &value)) return false;
            row.push_back(value);
        }
        if (row.empty()) return fail("'materials' needs at least one number");
        // Rows must be equally long because a collision primitive names a column, and its index is
        // checked against the first row alone.
        if (!out_->material_rows.empty() && row.size() != out_->material_rows[0].size())
            return fail("every material row has as many entries as the first");
        out_->material_rows.push_back(row);
        return true;
    }
    if (key == "set") {
        if (w.size() != 1) return fail("unexpected '" + w[1] + "'");
        // Opens an empty set. The primitives after it go into the last set until another "set"
        // line comes.
        out_->sets.emplace_back();
        return true;
    }
    if (key == "box" || key == "sphere" || key == "cylinder" || key == "plane" || key == "mesh") return primitive(w);
    return fail("unknown key '" + key + "'");
}

// Reads a collision primitive. The simple shapes are complete on one line; a mesh leaves its
// material and user word in mesh_primitive_ and opens a block for its lists.
bool parser_t::primitive(const std::vector<std::string>& w)
{
    if (out_->sets.empty()) return fail("a collision primitive before any set");
    if (out_->material_rows.empty()) return fail("a collision primitive before the material rows");
    if (w.size() < 3) return fail("'" + w[0] + "' needs a material index and a user word");
    model_recipe_primitive_t primitive;
    // The highest index is the row length less one: rows of 2 allow 0 and 1. The subtraction
    // cannot wrap, as top() refuses an empty row.
    if (!unsigned_of(w[1], uint32_t(out_->material_rows[0].size() - 1), &primitive.material) ||
        !unsigned_of(w[2], 0xFFFFFFFF, &primitive.user))
        return false;
    const std::string& key = w[0];
    if (key == "mesh") {
        if (w.size() != 3) return fail("unexpected '" + w[3] + "'");
        primitive.type = 5;
        mesh_primitive_ = primitive;
        mesh_ = model_recipe_mesh_t();
        mesh_line_ = line_;
        context_ = context_t::mesh;
        return true;
    }
    // top() lets just five keys through and the mesh has returned above, so what is left at the
    // end of both choices is the plane, type 4 with 4 numbers.
    const size_t count = key == "box" ? 10 : key == "sphere" ? 4 : key == "cylinder" ? 9 : 4;
    primitive.type = key == "box" ? 1 : key == "sphere" ? 2 : key == "cylinder" ? 3 : 4;
    if (!floats(w, 3, count, &primitive.fields)) return false;
    out_->sets.back().push_back(primitive);
    return true;
}

// Gathers the lists of a collision mesh, which may come in either order and over several lines.
// The checks between them therefore wait for "end".
bool parser_t::mesh(const std::vector<std::string>& w)
{
    const std::string& key = w[0];
    if (key == "positions") return floats(w, 1, 3, &mesh_.positions, true);
    if (key == "indices") {
        for (size_t i = 1; i < w.size(); ++i) {
            uint32_t index = 0;
            if (!unsigned_of(w[i], 65535, &index)) return false;
            mesh_.indices.push_back(uint16_t(index));
        }
        return true;
    }
    if (key != "end") return fail("unknown key '" + key + "' in a mesh");
    if (w.size() != 1) return fail("unexpected '" + w[1] + "'");
    const size_t vertices = mesh_.positions.size() / 3;
    // Indexes are 16 bits wide, so the highest is 65535 and a vertex beyond the 65536th could not
    // be reached.
    if (vertices > 65536) return fail("a mesh has at most 65536 vertices", mesh_line_);
    for (uint16_t index : mesh_.indices)
        if (index >= vertices) return fail("mesh index " + std::to_string(index) + " past its vertices", mesh_line_);
    // Taken before the mesh is added, so that the size of the list is the index the mesh is about
    // to get.
    mesh_primitive_.mesh = uint32_t(out_->meshes.size());
    out_->meshes.push_back(mesh_);
    out_->sets.back().push_back(mesh_primitive_);
    context_ = context_t::top;
    return true;
}

// Handles a line inside a piece. The lists add up over their lines, and their lengths are compared
// in finish_piece(), so their order does not matter. Tangents, colours, stream_d and weights may
// accompany a generator, since those are not among the things it excludes.
bool parser_t::piece(const std::vector<std::string>& w)
{
    const std::string& key = w[0];
    model_recipe_piece_t& p = piece_;
    // A generator makes the positions, normals, texcoords and indices; no list joins it.
    const bool is_list = key == "positions" || key == "normals" || key == "texcoords" || key == "indices";
    const bool is_generator = key == "box" || key == "quad" || key == "cylinder";
    if ((is_list && has_generator_) || (is_generator && (has_generator_ || !p.positions.empty() ||
                                                        !p.normals.empty() || !p.texcoords.empty() ||
                                                        !p.indices.empty())))
        return fail("a piece has one generator and no lists of what it makes");
    has_generator_ = has_generator_ || is_generator;
    std::vector<float> v;
    if (key == "box" || key == "quad") {
        const size_t sizes = key == "box" ? 3 : 2;
        // A box takes 3 sizes and a quad 2, each with an optional place of 3 numbers. Counted with
        // the key, that is 4 or 7 words for a box and 3 or 6 for a quad.
        if (w.size() != 1 + sizes && w.size() != 4 + sizes) return fail("'" + key + "' needs its sizes [and X Y Z]");
        if (!floats(w, 1, w.size() - 1, &v)) return false;
        if (v.size() == sizes) v.insert(v.end(), {0, 0, 0});
        if (key == "box")
            shape_box(&p, v[0], v[1], v[2], v[3], v[4], v[5]);
        else
            shape_quad(&p, v[0], v[1], v[2], v[3], v[4]);
        return true;
    }
    if (key == "cylinder") {
        if (w.size() != 5 && w.size() != 8) return fail("'cylinder' needs a radius, a length, segments and an axis");
        uint32_t segments = 0;
        if (!unsigned_of(w[3], 256, &segments)) return false;
        if (segments < 3) return fail("a cylinder needs at least 3 segments");
        if (w[4] != "x" && w[4] != "y" && w[4] != "z") return fail("the axis is x, y or z");
        // Leaves out the segments and the axis, which are not floats, so v holds the radius, the
        // length and then the place. A missing place becomes 0 0 0.
        std::vector<std::string> numbers = {w[0], w[1], w[2]};
        numbers.insert(numbers.end(), w.begin() + 5, w.end());
        if (!floats(numbers, 1, numbers.size() - 1, &v)) return false;
        if (v.size() == 2) v.insert(v.end(), {0, 0, 0});
        // The axis letter, already checked, becomes 0, 1 or 2 for x, y or z.
        shape_cylinder(&p, v[0], v[1], segments, w[4][0] - 'x', v[2], v[3], v[4]);
        return true;
    }
    if (key == "positions") return floats(w, 1, 3, &p.positions, true);
    if (key == "normals") return floats(w, 1, 3, &p.normals, true);
    if (key == "texcoords") return floats(w, 1, 2, &p.texcoords, true);
    if (key == "tangents") return floats(w, 1, 4, &p.tangents, true);
    if (key == "colors") return bytes4(w, 1, &p.colors);
    if (key == "stream_d") return bytes4(w, 1, &p.stream_d);
    if (key == "color") {
        if (w.size() != 5) return fail("'color' needs 4 bytes");
        std::vector<uint32_t> one;
        if (!bytes4(w, 1, &one)) return false;
        // Held back until finish_piece(), because the number of vertices may not be known yet. A
        // later "color" line replaces this one.
        has_color_ = true;
        color_ = one[0];
        return true;
    }
    if (key == "indices") {
        for (size_t i = 1; i < w.size(); ++i) {
            uint32_t index = 0;
            if (!unsigned_of(w[i], 65535, &index)) return false;
            p.indices.push_back(uint16_t(index));
        }
        return true;
    }
    if (key == "bounds") {
        if (!floats(w, 1, 4, &v)) return false;
        p.has_bounds = true;
        std::copy(v.begin(), v.end(), p.bounds);
        return true;
    }
    if (key == "bind") {
        uint8_t bone = 0;
        if (w.size() != 2) return fail("'bind' needs a bone");
        if (!bone_index(w[1], &bone)) return false;
        // Ties the whole piece to one bone: a single set with one influence of weight 255. The
        // vertex sets are left empty, which finish_piece() fills in as set 0 for each vertex.
        p.influences = 1;
        p.set_bones = {{bone}};
        p.set_weights = {{255}};
        p.vertex_sets.clear();
        return true;
    }
    if (key == "influences") {
        if (w.size() != 2) return fail("'influences' needs a count");
        return unsigned_of(w[1], 255, &p.influences) && (p.influences > 0 || fail("at least one influence"));
    }
    if (key == "set") {
        if (p.influences == 0) return fail("'set' before 'influences'");
        // A set lists pairs of bone and weight after its key. With 2 influences that makes 5
        // words, as in "set a 200 b 55". The count must be known first, hence the check above.
        if (w.size() != 1 + 2 * size_t(p.influences))
            return fail("a set needs " + std::to_string(p.influences) + " bones with their weights");
        std::vector<uint8_t> bones, weights;
        for (size_t i = 1; i < w.size(); i += 2) {
            uint8_t bone = 0;
            uint32_t weight = 0;
            if (!bone_index(w[i], &bone) || !unsigned_of(w[i + 1], 255, &weight)) return false;
            bones.push_back(bone);
            weights.push_back(uint8_t(weight));
        }
        p.set_bones.push_back(bones);
        p.set_weights.push_back(weights);
        return true;
    }
    if (key == "vertex_sets") {
        for (size_t i = 1; i < w.size(); ++i) {
            uint32_t set = 0;
            if (!unsigned_of(w[i], 65535, &set)) return false;
            p.vertex_sets.push_back(uint16_t(set));
        }
        return true;
    }
    if (key == "end") {
        if (w.size() != 1) return fail("unexpected '" + w[1] + "'");
        return finish_piece();
    }
    return fail("unknown key '" + key + "' in a piece");
}

// Checks the piece as a whole, fills in what was left out and adds it to the recipe. The order
// matters: the single colour is spread before the lengths are compared, and the defaults come
// after, when an empty list is known to mean "not given". Faults are reported at the line that
// opened the piece.
bool parser_t::finish_piece()
{
    model_recipe_piece_t& p = piece_;
    const size_t vertices = p.positions.size() / 3;
    const int at = p.line;
    if (vertices > 65536) return fail("a piece has at most 65536 vertices", at);
    if (has_color_) {
        if (!p.colors.empty()) return fail("a piece has 'color' or 'colors', not both", at);
        p.colors.assign(vertices, color_);
    }
    // An empty list passes, as it was not given. For 4 vertices the normals must hold 12 numbers
    // and the texcoords 8.
    const auto sized = [&](size_t count, size_t per, const char* what) {
        return count == 0 || count == vertices * per ||
               fail(std::string("the piece's ") + what + " do not match its " + std::to_string(vertices) +
                        " positions",
                    at);
    };
    if (!sized(p.normals.size(), 3, "normals") || !sized(p.texcoords.size(), 2, "texcoords") ||
        !sized(p.tangents.size(), 4, "tangents") || !sized(p.colors.size(), 1, "colors") ||
        !sized(p.stream_d.size(), 1, "stream_d entries"))
        return false;
    // Normals, texcoords and colours get a value for each vertex: up, 0 0 and all bits set.
    // Tangents and stream_d have no default and stay empty.
    if (p.normals.empty())
        for (size_t i = 0; i < vertices; ++i) p.normals.insert(p.normals.end(), {0, 1, 0});
    if (p.texcoords.empty()) p.texcoords.assign(vertices * 2, 0.0f);
    if (p.colors.empty()) p.colors.assign(vertices, 0xFFFFFFFF);
    if (p.indices.size() % 3) return fail("the piece's indices do not make whole triangles", at);
    for (uint16_t index : p.indices)
        if (index >= vertices) return fail("index " + std::to_string(index) + " past the piece's vertices", at);
    if (p.influences > 0) {
        if (p.set_bones.empty()) return fail("a skinned piece needs its weight sets", at);
        // With no vertex_sets given, the vertices share set 0, which exists because an empty list
        // of sets was refused just above.
        if (p.vertex_sets.empty()) p.vertex_sets.assign(vertices, 0);
        if (p.vertex_sets.size() != vertices) return fail("the piece's vertex_sets do not match its positions", at);
        for (uint16_t set : p.vertex_sets)
            if (set >= p.set_bones.size()) return fail("vertex set " + std::to_string(set) + " is not defined", at);
    } else if (!p.vertex_sets.empty()) {
        return fail("vertex_sets without influences", at);
    }
    if (!p.has_bounds) shape_bounds(p.positions, p.bounds);
    out_->pieces.push_back(p);
    // There is a last part, as top() opens a piece only after one. No part can be added while the
    // piece is open, so it is still the part the piece began under.
    ++out_->parts.back().piece_count;
    context_ = context_t::top;
    return true;
}

// Handles a line inside an animation: the channels first, then frames, each followed by its keys.
// A key belongs to the frame above it and to the channel at the same position, so the third key of
// a frame moves the third channel.
bool parser_t::animation(const std::vector<std::string>& w)
{
    const std::string& key = w[0];
    model_recipe_animation_t& a = animation_;
    std::vector<float> v;
    if (key == "channels") {
        if (!a.channels.empty() || !a.frames.empty()) return fail("the channels come once, before the frames");
        for (size_t i = 1; i < w.size(); ++i) {
            uint8_t bone = 0;
            if (!bone_index(w[i], &bone)) return false;
            a.channels.push_back(bone);
        }
        return true;
    }
    if (key == "length") {
        if (!floats(w, 1, 1, &v)) return false;
        a.has_length = true;
        a.length = v[0];
        return true;
    }
    if (key == "frame") {
        if (w.size() != 2 && !(w.size() == 6 && w[2] == "root")) return fail("'frame' needs a duration [root X Y Z]");
        model_recipe_frame_t frame;
        frame.line = line_;
        // Drops the word "root" so that the rest reads as plain numbers. "frame 0.5 root 0 0 1"
        // gives four values, and that count is what marks a frame with a root translation.
        std::vector<std::string> numbers = {w[0], w[1]};
        if (w.size() == 6) numbers.insert(numbers.end(), w.begin() + 3, w.end());
        if (!floats(numbers, 1, numbers.size() - 1, &v)) return false;
        if (v[0] < 0) return fail("a frame's duration is not negative");
        frame.duration = v[0];
        frame.has_root = v.size() == 4;
        std::copy(v.begin() + 1, v.end(), frame.root);
        if (a.frames.size() >= 65535) return fail("at most 65535 frames");
        a.frames.push_back(frame);
        return true;
    }
    if (key == "key") {
        if (a.frames.empty()) return fail("a key before any frame");
        model_recipe_key_t k;
        // Reads groups of a word and its numbers: "move 0 1 0 scale 1 1 1" starts at 1, goes on at
        // 5 and ends at 9. What a key does not name keeps the value that model_recipe_key_t starts
        // with.
        for (size_t i = 1; i < w.size();) {
            const size_t count = w[i] == "orientation" || w[i] == "rotation" ? 4 : w[i] == "move" || w[i] == "scale" ? 3 : 0;
            if (count == 0) return fail("unexpected '" + w[i] + "'");
            if (i + count >= w.size()) return fail("'" + w[i] + "' needs " + std::to_string(count) + " numbers");
            std::vector<std::string> sub(w.begin() + long(i), w.begin() + long(i + count + 1));
            // floats() appends, so the numbers of the group before have to go first.
            v.clear();
            if (!floats(sub, 1, count, &v)) return false;
            float* target = w[i] == "orientation" ? k.orientation
                            : w[i] == "rotation"  ? k.rotation
                            : w[i] == "move"      ? k.move
                                                  : k.scale;
            std::copy(v.begin(), v.end(), target);
            i += count + 1;
        }
        a.frames.back().keys.push_back(k);
        return true;
    }
    if (key == "end") {
        if (w.size() != 1) return fail("unexpected '" + w[1] + "'");
        return finish_animation();
    }
    return fail("unknown key '" + key + "' in an animation");
}

bool parser_t::finish_animation()
{
    model_recipe_animation_t& a = animation_;
    for (const model_recipe_frame_t& frame : a.frames) {
        // Keys carry no bone of their own and are matched to the channels by position, so a
        // missing one would shift those after it.
        if (frame.keys.size() != a.channels.size())
            return fail("the frame has " + std::to_string(frame.keys.size()) + " keys for " +
                            std::to_string(a.channels.size()) + " channels",
                        frame.line);
        if (frame.has_root != a.frames[0].has_root)
            return fail("root translations on every frame or on none", frame.line);
    }
    // Names must differ because the name is how one animation is picked out for its file.
    for (const model_recipe_animation_t& other : out_->animations)
        if (other.name == a.name) return fail("a second animation '" + a.name + "'", a.line);
    // Without a "length" line the durations are added up: frames of 0.5 and 0.25 add 0.75. A given
    // length stands, even where the sum differs.
    if (!a.has_length)
        for (const model_recipe_frame_t& frame : a.frames) a.length += frame.duration;
    out_->animations.push_back(a);
    context_ = context_t::top;
    return true;
}

// Makes the checks that could not be made line by line, because looks, variants and pieces may be
// declared in any order. Faults are reported at the line kept with the look, piece or property.
bool parser_t::finish()
{
    const size_t materials = out_->looks.empty() ? 0 : out_->looks[0].paths.size();
    for (const model_recipe_look_t& look : out_->looks)
        if (look.paths.size() != materials)
            return fail("the look has " + std::to_string(look.paths.size()) + " materials, the first " +
                            std::to_string(materials),
                        look.line);
    // A recipe without looks has no material count to compare with, so its pieces' material
    // indexes pass as written.
    if (!out_->looks.empty())
        for (const model_recipe_piece_t& piece : out_->pieces)
            if (piece.material >= materials)
                return fail("material " + std::to_string(piece.material) + " past the looks' " +
                                std::to_string(materials),
                            piece.line);
    // A string, type 5, holds one text for the whole recipe and is left out of the count. A
    // property of another type has at least one value, so it also needs at least one variant.
    for (const model_recipe_part_t& part : out_->parts)
        for (const model_recipe_property_t& property : part.properties)
            if (property.type != 5 && property.values.size() != out_->variants.size())
                return fail("the property needs one value for each of the " + std::to_string(out_->variants.size()) +
                                " variants",
                            property.line);
    if (!out_->has_bounds) {
        std::vector<float> all;
        for (const model_recipe_piece_t& piece : out_->pieces)
            all.insert(all.end(), piece.positions.begin(), piece.positions.end());
        // One set of bounds over the positions of all pieces together; a "bounds" line at the top
        // level takes the place of this.
        shape_bounds(all, out_->bounds);
    }
    return true;
}

}  // namespace

// Clears out before reading, so nothing of an earlier recipe remains. On failure out may be partly
// filled and should not be used; error is written in that case alone. The source serves just as
// the name in messages, and no file is opened here.
bool model_recipe_parse(const std::string& text, const std::string& source, model_recipe_t* out, std::string* error)
{
    *out = model_recipe_t();
    parser_t parser(source, out);
    if (parser.parse(text)) return true;
    *error = parser.error();
    return false;
}

}  // namespace zelvo
