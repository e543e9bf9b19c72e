// Localisation of texts.
//
// Texts shown to the player hold keys between double at-signs, such as "@@ui_yes@@".
// lcl_translate replaces every key by the text the installed translator gives for it,
// again and again while the result holds keys, so that translations may hold keys
// themselves. The library knows no languages: the game installs its translator (backed
// by its language pack) with lcl_callback and owns the work buffers through
// lcl_api_request and lcl_api_release. One translation runs at a time; a translation
// started from inside another (from the translator, say) gets its text back unchanged.
#pragma once

namespace zelvo {

// A translator: the text of a key (at most LCL_KEY_MAX characters), or null.
typedef const char* (*lcl_translator_fn)(const char* key);

// The longest key handed to the translator; longer keys are cut.
inline constexpr unsigned LCL_KEY_MAX = 255;
// The most passes of one translation with the work buffers.
inline constexpr unsigned LCL_PASS_MAX = 32;

// Gives work buffer 0 room for 8192 bytes and buffer 1 for 512 (capacities 12288 and
// 768).
void lcl_api_request();
// Frees both work buffers.
void lcl_api_release();
// Installs the translator; null puts the default one back (which answers "").
void lcl_callback(lcl_translator_fn translator);

// Translates the text. Without "@@" the result is source itself. With an output buffer
// of size bytes the keys are replaced once into it ("[localize] supplied buffer too
// small" and the text cut when it does not fit) and the result is output. Without one
// (null, size 0) the work buffers take the passes, growing as needed, and the result is
// the work buffer with the final text, valid until the next call; a text that still
// holds keys after LCL_PASS_MAX passes is given as it stands, with a warning. Without
// work buffers the source is given back with a warning. A key without its closing "@@"
// ends the pass with the text before it, with a warning; a null translation reads
// "NULL", with a warning.
const char* lcl_translate(const char* source, char* output, int size);

}  // namespace zelvo
