// JPEG files through libjpeg-turbo.
#include "gl/il_image.h"
#include "gl/image_decoders.h"

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>
// After jpeglib.h, whose configuration decides which codes exist.
#include <jerror.h>

#include <csetjmp>
#include <vector>

namespace QELEngine {
namespace imagefile {

namespace {

// Progressive and multi-scan files keep every coefficient of the image in
// memory while they decode; a 16384 x 16384 one at full colour resolution
// needs about 1.5 GiB. Beyond this the library stops with an error instead.
constexpr long kMaxWorkingMemory = 1L << 30;

struct ErrorManager {
    jpeg_error_mgr base; // first, so libjpeg's pointer is ours too
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void onError(j_common_ptr cinfo)
{
    ErrorManager* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (errors->base.msg_code == JERR_NO_BACKING_STORE)
        std::snprintf(errors->message, sizeof errors->message, "needs more than %ld MiB of memory to decode",
                      kMaxWorkingMemory >> 20);
    else
        errors->base.format_message(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// libjpeg decodes a file whose data ends early or breaks off as if the rest
// were grey, and only warns. A texture with missing pixels is an error for
// us, and it keeps a small file from making the library fill a huge image.
// Other warnings (stray bytes between markers and the like) leave a whole
// image and are ignored.
void onMessage(j_common_ptr cinfo, int level)
{
    switch (level < 0 ? cinfo->err->msg_code : -1) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL:
        onError(cinfo);
    default:
        break;
    }
}

// CMYK as Adobe applications write it (with their marker) is stored
// inverted: 255 means no ink.
void cmykRowToRgb(const unsigned char* in, unsigned char* out, int width, bool inverted)
{
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
        const int k = inverted ? in[3] : 255 - in[3];
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<unsigned char>((inverted ? in[c] : 255 - in[c]) * k / 255);
    }
}

// The decode proper. Only C calls and objects made before setjmp live in
// here, so the jump back from an error skips no destructor.
bool readJpeg(jpeg_decompress_struct& cinfo, ErrorManager& errors, Bytes file, ILImage& image, std::string& problem)
{
    std::vector<unsigned char> cmykRow;
    if (setjmp(errors.jump)) {
        problem = std::string("is not a valid JPEG file: ") + errors.message;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data, static_cast<unsigned long>(file.size));
    jpeg_read_header(&cinfo, TRUE);
    if (!checkSides(cinfo.image_width, cinfo.image_height, problem))
        return false;
    cinfo.mem->max_memory_to_use = kMaxWorkingMemory;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // Grey becomes RGB in the library; CMYK comes out as stored and is
    // converted below.
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (!startImage(image, int(cinfo.output_width), int(cinfo.output_height), false, problem))
        return false;
    const std::size_t stride = std::size_t(cinfo.output_width) * 3;
    if (cmyk)
        cmykRow.resize(std::size_t(cinfo.output_width) * 4);
    // Row by row, so a file that ends early has filled only what it held.
    while (cinfo.output_scanline < cinfo.output_height) {
        image.data.resize(image.data.size() + stride);
        unsigned char* out = image.data.data() + image.data.size() - stride;
        JSAMPROW row = cmyk ? cmykRow.data() : out;
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk)
            cmykRowToRgb(cmykRow.data(), out, int(cinfo.output_width), cinfo.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

} // namespace

bool decodeJpeg(Bytes file, ILImage& image, std::string& problem)
{
    // Created inside readJpeg, where an error in the creation itself has a
    // place to jump to; destroying a struct that was never created is safe.
    jpeg_decompress_struct cinfo{};
    ErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    errors.message[0] = '\0';
    const bool ok = readJpeg(cinfo, errors, file, image, problem);
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

} // namespace imagefile
} // namespace QELEngine
