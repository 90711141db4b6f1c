// GIF files through giflib: the first frame, placed on its canvas.
//
// The frame is read line by line with giflib's low-level calls rather than
// DGifSlurp, which allocates every frame of the file at the size its header
// claims before any of it is checked.
#include "gl/il_image.h"
#include "gl/image_decoders.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace QELEngine {
namespace imagefile {

namespace {

struct GifReader {
    Bytes file;
    std::size_t position = 0;
    bool endedEarly = false; // giflib's messages do not say so
};

int readBytes(GifFileType* gif, GifByteType* out, int count)
{
    GifReader* reader = static_cast<GifReader*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(count < 0 ? 0 : count, reader->file.size - reader->position);
    // An empty file has no data pointer, and memcpy's must not be null even
    // for no bytes.
    if (n > 0)
        std::memcpy(out, reader->file.data + reader->position, n);
    reader->position += n;
    reader->endedEarly = reader->endedEarly || int(n) < count;
    return static_cast<int>(n);
}

bool giflibError(int code, const GifReader& reader, std::string& problem)
{
    const char* text = reader.endedEarly ? "the file ends early" : GifErrorString(code);
    problem = std::string("is not a valid GIF file: ") + (text ? text : "unknown error");
    return false;
}

// The colours a frame's pixels index, with the transparent one (if any) as
// alpha 0. Indices past the end of the file's table are opaque black.
class Palette {
public:
    Palette(const ColorMapObject& colours, int transparent, int bytesPerPixel) : bytesPerPixel_(bytesPerPixel)
    {
        std::memset(entries_, 0, sizeof entries_);
        for (int i = 0; i < 256; ++i) {
            if (i < colours.ColorCount) {
                entries_[i][0] = colours.Colors[i].Red;
                entries_[i][1] = colours.Colors[i].Green;
                entries_[i][2] = colours.Colors[i].Blue;
            }
            entries_[i][3] = i == transparent ? 0 : 255;
        }
    }
    void put(int index, unsigned char* out) const { std::memcpy(out, entries_[index], bytesPerPixel_); }

private:
    unsigned char entries_[256][4];
    int bytesPerPixel_;
};

bool readGif(GifFileType* gif, const GifReader& reader, ILImage& image, std::string& problem)
{
    if (!checkSides(gif->SWidth, gif->SHeight, problem))
        return false;

    // Extensions before the first frame; only the graphics control block,
    // which names the transparent colour, matters here.
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return giflibError(gif->Error, reader, problem);
        if (type == IMAGE_DESC_RECORD_TYPE)
            break;
        if (type == TERMINATE_RECORD_TYPE) {
            problem = "holds no image";
            return false;
        }
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
            return giflibError(gif->Error, reader, problem);
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
            transparent = (block[1] & 1) ? block[4] : -1;
        while (block)
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                return giflibError(gif->Error, reader, problem);
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR)
        return giflibError(gif->Error, reader, problem);

    const GifImageDesc& frame = gif->Image;
    const int canvasWidth = gif->SWidth, canvasHeight = gif->SHeight;
    if (frame.Left < 0 || frame.Top < 0 || frame.Width < 0 || frame.Height < 0 ||
        frame.Left + frame.Width > canvasWidth || frame.Top + frame.Height > canvasHeight) {
        problem = "has a " + std::to_string(frame.Width) + " x " + std::to_string(frame.Height) + " frame at " +
                  std::to_string(frame.Left) + ", " + std::to_string(frame.Top) + " outside its " +
                  std::to_string(canvasWidth) + " x " + std::to_string(canvasHeight) + " canvas";
        return false;
    }
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours) {
        problem = "has no colour table";
        return false;
    }

    const bool alpha = transparent >= 0;
    if (!startImage(image, canvasWidth, canvasHeight, alpha, problem))
        return false;
    const int bpp = image.bytesPerPixel;
    const std::size_t stride = std::size_t(canvasWidth) * bpp;
    const Palette palette(*colours, transparent, bpp);

    // Around the frame the canvas shows the transparent colour when there is
    // one, else the background colour of the screen's own table.
    unsigned char fill[4];
    if (alpha)
        palette.put(transparent, fill);
    else
        Palette(gif->SColorMap ? *gif->SColorMap : *colours, -1, bpp).put(gif->SBackGroundColor, fill);
    // One row of it, copied down: the canvas can be far larger than the
    // file, so it is written once, at the speed of a block copy.
    std::vector<unsigned char> fillRow(stride);
    for (std::size_t i = 0; i < stride; i += bpp)
        std::memcpy(&fillRow[i], fill, bpp);
    for (int y = 0; y < canvasHeight; ++y)
        image.data.insert(image.data.end(), fillRow.begin(), fillRow.end());

    // Interlaced frames store every 8th row from 0, every 8th from 4, every
    // 4th from 2, then every 2nd from 1.
    const int passStart[4] = {0, 4, 2, 1}, passStep[4] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    std::vector<GifPixelType> line(std::max(frame.Width, 1));
    for (int pass = 0; pass < passes; ++pass) {
        for (int row = frame.Interlace ? passStart[pass] : 0; row < frame.Height;
             row += frame.Interlace ? passStep[pass] : 1) {
            if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR)
                return giflibError(gif->Error, reader, problem);
            unsigned char* out = &image.data[(frame.Top + row) * stride + std::size_t(frame.Left) * bpp];
            for (int x = 0; x < frame.Width; ++x, out += bpp)
                palette.put(line[x], out);
        }
    }
    return true;
}

} // namespace

bool decodeGif(Bytes file, ILImage& image, std::string& problem)
{
    GifReader reader{file};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, readBytes, &error);
    if (!gif)
        return giflibError(error, reader, problem);
    const bool ok = readGif(gif, reader, image, problem);
    DGifCloseFile(gif, &error);
    return ok;
}

} // namespace imagefile
} // namespace QELEngine
