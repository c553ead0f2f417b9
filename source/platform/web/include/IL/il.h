#pragma once
// The web build's stand-in for the part of DevIL the picture decoder calls: BMP and TGA decoded by
// stb_image (shipped with emscripten), handed over as DevIL would, top row first.
#include <cstdint>

using ILuint = unsigned int;
using ILint = int;
using ILenum = unsigned int;
using ILboolean = unsigned char;

inline constexpr ILboolean IL_TRUE = 1;
inline constexpr ILboolean IL_FALSE = 0;
inline constexpr ILenum IL_BMP = 0x0420;
inline constexpr ILenum IL_TGA = 0x042D;
inline constexpr ILenum IL_COLOUR_INDEX = 0x1900;
inline constexpr ILenum IL_RGB = 0x1907;
inline constexpr ILenum IL_RGBA = 0x1908;
inline constexpr ILenum IL_BGR = 0x80E0;
inline constexpr ILenum IL_BGRA = 0x80E1;
inline constexpr ILenum IL_LUMINANCE = 0x1909;
inline constexpr ILenum IL_LUMINANCE_ALPHA = 0x190A;
inline constexpr ILenum IL_UNSIGNED_BYTE = 0x1401;
inline constexpr ILenum IL_ORIGIN_LOWER_LEFT = 0x0601;
inline constexpr ILenum IL_ORIGIN_UPPER_LEFT = 0x0602;
inline constexpr ILenum IL_IMAGE_WIDTH = 0x0DE4;
inline constexpr ILenum IL_IMAGE_HEIGHT = 0x0DE5;
inline constexpr ILenum IL_IMAGE_BPP = 0x0DE8;
inline constexpr ILenum IL_IMAGE_SIZE_OF_DATA = 0x0DE9;
inline constexpr ILenum IL_IMAGE_FORMAT = 0x0DEA;
inline constexpr ILenum IL_IMAGE_TYPE = 0x0DEB;
inline constexpr ILenum IL_IMAGE_ORIGIN = 0x0DFE;

void ilInit();
void ilGenImages(ILint count, ILuint* images);
void ilBindImage(ILuint image);
void ilDeleteImages(ILint count, const ILuint* images);
ILboolean ilLoadL(ILenum type, const void* bytes, ILuint size);
ILint ilGetInteger(ILenum mode);
std::uint8_t* ilGetData();
