// The pixel size of JPEG (JFIF) and GIF pictures, read from their headers,
// and its place in a description.
#pragma once
#include <cstdio>
#include <string>

enum class PictureKind { None, Jfif, Gif };

// A JPEG with the JFIF identifier, or a GIF, by its first bytes; the file
// stands after the bytes read.
PictureKind pictureKindOf(std::FILE* file);
// The width and height of a picture of that kind; false when its header
// does not hold them (a cut or damaged file).
bool pictureDimensions(std::FILE* file, PictureKind kind, unsigned& width, unsigned& height);
// The description with the size ("640x480 ") in front of its text, but
// behind a download counter, which has to stay at the start for the BBS to
// find it.
std::string withPictureSize(const std::string& description, unsigned width, unsigned height);
