/*
 * Turns a picture into a GL texture in two steps that may run on different threads: init converts
 * the image into a bottom-up buffer of 32-bit pixels and records its size, then loadTextureToGL
 * creates or reuses the texture name on the current context and uploads that buffer. The buffer
 * stays after upload, so each later call to loadTextureToGL on a new context uploads it again
 * without converting. release deletes the texture only from the context that last uploaded it.
 */
#include "gui/gl/VKGLTexture.h"

using namespace juce::gl;

VKGLTexture::~VKGLTexture()
{
    release();
}

void VKGLTexture::init (const juce::Image& image)
{
    // Counted even for a null image, so conversions tells how often init ran, not how many
    // pictures were converted.
    uploadBuffer.clear();
    ++conversions;
    if (image.isNull())
    {
        imageWidth = imageHeight = 0;
        return;
    }

    const int w = image.getWidth(), h = image.getHeight();
    const juce::Image::BitmapData bitmap (image, 0, 0, w, h);
    const auto format = bitmap.pixelFormat;
    // Other pixel formats leave the buffer empty but still keep the size, so the upload passes
    // null and the texture gets that size with no picture data.
    if (format == juce::Image::RGB || format == juce::Image::ARGB || format == juce::Image::SingleChannel)
    {
        uploadBuffer.resize ((size_t) w * (size_t) h);
        for (int y = 0; y < h; ++y)
        {
            const auto* source = bitmap.getLinePointer (y);
            // Flipped vertically because GL reads row 0 as the bottom: with h = 3, image row 0
            // lands in buffer row 2.
            auto* target = uploadBuffer.data() + (size_t) (h - 1 - y) * (size_t) w;
            for (int x = 0; x < w; ++x, source += bitmap.pixelStride)
            {
                if (format == juce::Image::RGB)
                {
                    const auto* p = reinterpret_cast<const juce::PixelRGB*> (source);
                    // RGB has no alpha, so every pixel is packed fully opaque.
                    target[x] = 0xff000000u | ((uint32_t) p->getRed() << 16) | ((uint32_t) p->getGreen() << 8) | p->getBlue();
                }
                else if (format == juce::Image::ARGB)
                {
                    target[x] = reinterpret_cast<const juce::PixelARGB*> (source)->getNativeARGB();
                }
                else
                {
                    // The one byte is copied into all four channels: 0x80 becomes 0x80808080,
                    // half-alpha white that is already premultiplied.
                    target[x] = (uint32_t) *source * 0x01010101u;
                }
            }
        }
    }
    imageWidth = w;
    imageHeight = h;
}

void VKGLTexture::loadTextureToGL()
{
    // Recorded on every upload, so release acts only from the context that uploaded last.
    ownerContext = juce::OpenGLContext::getCurrentContext();
    if (textureID == 0)
    {
        glGenTextures (1, &textureID);
        glBindTexture (GL_TEXTURE_2D, textureID);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Counts only the first setup of a texture name; re-uploads into an existing name leave it
        // unchanged.
        ++parameterSetups;
    }
    else
    {
        glBindTexture (GL_TEXTURE_2D, textureID);
    }
    // Rows go in tightly packed, with no padding expected at the end of a row.
    glPixelStorei (GL_UNPACK_ALIGNMENT, 1);
    width = imageWidth;
    height = imageHeight;
    // The exact picture size: no power-of-two padding.
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                  uploadBuffer.empty() ? nullptr : uploadBuffer.data());
}

void VKGLTexture::release()
{
    // The name is kept, and no GL call is made, when nothing was created or when another context
    // (or none) is current.
    if (textureID == 0 || ownerContext == nullptr || juce::OpenGLContext::getCurrentContext() != ownerContext)
        return;
    glDeleteTextures (1, &textureID);
    textureID = 0;
    width = height = 0;
}
