#include "gl/il_image.h"

#include "core/file.h"
#include "core/log.h"
#include "core/text.h"

#include <IL/il.h>
#include <IL/ilu.h>

#include <cstring>

namespace QELEngine {

namespace {
struct FileType {
    const char* extension;
    ILenum type;
};
const FileType kFileTypes[] = {
    {"bmp", IL_BMP}, {"tga", IL_TGA}, {"jpg", IL_JPG}, {"png", IL_PNG}, {"dds", IL_DDS}, {"gif", IL_GIF},
};
} // namespace

ILImage* ILImage::create2d(const std::string& path)
{
    FILE* probe = openForReading(path);
    if (!probe)
        fatalError("ILImage::create2d() error: image file '" + path + "' not found");
    std::fclose(probe);

    const std::string ext = getExtension(path);
    const FileType* fileType = nullptr;
    for (const FileType& candidate : kFileTypes)
        if (ext == candidate.extension)
            fileType = &candidate;
    // Without a load the library's current image is whatever the previous
    // load left, so copying it would hand out someone else's pixels.
    if (!fileType) {
        logMessage("ILImage::create2d() error: image file '" + path + "' is not of a known type (extension '" + ext +
                   "')");
        return nullptr;
    }

    // A stale error from an earlier call must not fail this load.
    while (ilGetError() != IL_NO_ERROR) {
    }
    ilLoad(fileType->type, path.c_str());
    const ILenum error = ilGetError();
    if (error != IL_NO_ERROR) {
        logMessage(std::string("ILImage::create2d() error: ") + iluErrorString(error));
        return nullptr;
    }

    // Textures are uploaded as 8-bit RGB or RGBA, so everything else the
    // library may deliver (BGR from TGA and BMP, palettes from GIF, grey
    // PNG height maps, 16-bit channels) is turned into that first; uploaded
    // unconverted it would show swapped colours or be read past its end.
    const ILint ilFormat = ilGetInteger(IL_IMAGE_FORMAT);
    const ILint ilType = ilGetInteger(IL_IMAGE_TYPE);
    if (!((ilFormat == IL_RGB || ilFormat == IL_RGBA) && ilType == IL_UNSIGNED_BYTE)) {
        const ILint palette = ilGetInteger(IL_PALETTE_TYPE);
        const bool alpha = ilFormat == IL_RGBA || ilFormat == IL_BGRA || ilFormat == IL_LUMINANCE_ALPHA ||
                           (ilFormat == IL_COLOUR_INDEX && (palette == IL_PAL_RGBA32 || palette == IL_PAL_BGRA32));
        if (!ilConvertImage(alpha ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE)) {
            const ILenum convertError = ilGetError();
            logMessage("ILImage::create2d() error: image file '" + path + "' cannot be converted to RGB: " +
                       iluErrorString(convertError));
            return nullptr;
        }
    }

    ILImage* image = new ILImage();
    image->width = ilGetInteger(IL_IMAGE_WIDTH);
    image->height = ilGetInteger(IL_IMAGE_HEIGHT);
    image->depth = 1;
    image->bytesPerPixel = ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL);
    image->format = image->bytesPerPixel == 3 ? GL_RGB : image->bytesPerPixel == 4 ? GL_RGBA : 0;
    const size_t size = static_cast<size_t>(image->width) * image->height * image->depth * image->bytesPerPixel;
    image->data.resize(size);
    if (const ILubyte* pixels = ilGetData())
        std::memcpy(image->data.data(), pixels, size);
    return image;
}

} // namespace QELEngine
