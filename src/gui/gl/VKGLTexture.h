#pragma once

#include <juce_opengl/juce_opengl.h>

#include <cstdint>
#include <vector>

// One picture as an OpenGL texture. The picture is converted once, off the render thread, into
// a bottom-up buffer of 32-bit pixels (bytes B, G, R, A in memory, colours as the image keeps
// them); the buffer outlives the texture, so a texture lost with its context is uploaded again
// from it when the next context opens.
class VKGLTexture
{
public:
    VKGLTexture() = default;
    ~VKGLTexture();

    // Any thread that owns the image; needs no context. A null image clears buffer and size.
    void init (const juce::Image& image);
    // Render thread, with the context current: creates the texture on first use and uploads.
    void loadTextureToGL();
    // Deletes the texture when its owner context is current on this thread; otherwise changes
    // nothing (the texture then lives until its context is destroyed).
    void release();

    juce::uint32 getTextureID() const { return textureID; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getImageWidth() const { return imageWidth; }
    int getImageHeight() const { return imageHeight; }
    const std::vector<uint32_t>& getBuffer() const { return uploadBuffer; }
    int getParameterSetups() const { return parameterSetups; }
    int getConversions() const { return conversions; }

private:
    juce::uint32 textureID = 0;
    int width = 0, height = 0;
    int imageWidth = 0, imageHeight = 0;
    std::vector<uint32_t> uploadBuffer;
    juce::OpenGLContext* ownerContext = nullptr;
    int parameterSetups = 0;
    int conversions = 0;

    JUCE_DECLARE_NON_COPYABLE (VKGLTexture)
};
