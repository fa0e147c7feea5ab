/*
 * Holds one reverb impulse response, decoded from embedded WAV data or a reader, placed behind
 * maxPreDelaySamples frames of silence. Embedded data is decoded on first use and shared between
 * instances through a per-process cache. Room sizing writes a gain-shaped copy into `sized`. The
 * bass and treble shelves run one after the other into their own buffers, and `lastShelf` records
 * which ran last and so holds both. getProcessedAudioBuffer picks the buffer that matches these
 * flags and returns a view of it that starts at a frame offset.
 */
#include "effects/VKIRData.h"

#include <cmath>
#include <map>
#include <mutex>
#include <utility>

// An empty response: nothing is embedded, so decode() does nothing and only init() can give it
// frames.
VKIRData::VKIRData (int maxPreDelay) : maxPreDelaySamples (maxPreDelay) {}

VKIRData::VKIRData (const char* data, int byteCount, int maxPreDelay) : maxPreDelaySamples (maxPreDelay)
{
    // Null or empty data leaves embeddedData null, so the instance behaves like the empty one.
    if (data != nullptr && byteCount > 0)
    {
        embeddedData = data;
        embeddedBytes = byteCount;
    }
}

void VKIRData::decode()
{
    if (embeddedData == nullptr)
        return;
    // call_once means concurrent callers block until the first decode ends, and later calls return
    // at once.
    std::call_once (decodeOnce, [this]
    {
        // The decodings of embedded responses, by their data and the silence before them.
        static std::mutex decodingsLock;
        // Weak pointers let the frames go once every holder's sharedDecoding is gone; a later
        // decode of the same key then builds them again.
        static std::map<std::pair<const char*, int>, std::weak_ptr<const VKIRData>> decodings;

        const std::lock_guard<std::mutex> lock (decodingsLock);
        // The pre-delay length is part of the key because it sets the leading silence of the
        // decoded buffer.
        auto& entry = decodings[{ embeddedData, maxPreDelaySamples }];
        sharedDecoding = entry.lock();
        if (sharedDecoding == nullptr)
        {
            auto fresh = std::make_shared<VKIRData> (maxPreDelaySamples);
            // The stream refers to the embedded bytes without copying them; the reader is created
            // with ownership of the stream.
            auto* stream = new juce::MemoryInputStream (embeddedData, (size_t) embeddedBytes, false);
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream, true));
            if (reader != nullptr)
                fresh->init (reader.get());
            // A failed reader still caches an empty decoding, so each holder of this key sees zero
            // channels.
            entry = fresh;
            sharedDecoding = std::move (fresh);
        }

        // Nothing writes to `decoded`: the reshaped versions have buffers of their own.
        const auto& frames = sharedDecoding->decoded;
        // No copy is made: `decoded` points at the shared frames, and sharedDecoding keeps them
        // alive.
        if (frames.getNumChannels() > 0)
            decoded.setDataToReferTo (const_cast<float* const*> (frames.getArrayOfReadPointers()), frames.getNumChannels(),
                                      frames.getNumSamples());
        sampleRate = sharedDecoding->sampleRate;
    });
}

void VKIRData::init (juce::AudioFormatReader* reader, juce::int64 maxFrames)
{
    // Rejected or unreadable input leaves the existing state as it was.
    if (reader == nullptr || reader->numChannels < 1 || reader->lengthInSamples <= 0 || ! (reader->sampleRate > 0.0))
        return;
    juce::int64 frames = reader->lengthInSamples;
    if (maxFrames >= 0)
        frames = std::min (frames, maxFrames);
    const int length = (int) frames;
    // Frames 0..maxPreDelaySamples-1 stay zero; the file starts after them.
    const int total = maxPreDelaySamples + length;

    juce::AudioBuffer<float> fresh (2, total);
    fresh.clear();
    if (! reader->read (&fresh, maxPreDelaySamples, length, 0, true, reader->numChannels > 1))
        return;
    // A mono file fills only channel 0, so it is copied to channel 1 to keep every version stereo.
    if (reader->numChannels == 1)
        fresh.copyFrom (1, maxPreDelaySamples, fresh, 0, maxPreDelaySamples, length);

    sampleRate = (float) reader->sampleRate;
    decoded = std::move (fresh);
    // The reshaped versions are made when first asked for: most responses are never reshaped.
    for (auto* b : { &bassShelved, &trebleShelved, &sized })
        b->setSize (0, 0);
}

void VKIRData::ensureShape (juce::AudioBuffer<float>& b)
{
    // A buffer that already has the right shape is kept as it is; its leading silence was never
    // written, so it stays zero.
    if (b.getNumChannels() == 2 && b.getNumSamples() == decoded.getNumSamples())
        return;
    b.setSize (2, decoded.getNumSamples());
    b.clear();
}

void VKIRData::setRoomSize (int size)
{
    roomSize = size;
    applyRoomSizing();
}

void VKIRData::applyRoomSizing()
{
    // At 100 the response is used as decoded (see base()): nothing to make.
    const int s = roomSize;
    // At 100, base() returns `decoded`, so `sized` is not needed.
    if (s == 100)
        return;
    decode();
    const int length = decoded.getNumSamples() - maxPreDelaySamples;
    if (length <= 0)
        return;
    ensureShape (sized);
    for (int c = 0; c < 2; ++c)
    {
        const float* src = decoded.getReadPointer (c, maxPreDelaySamples);
        float* dst = sized.getWritePointer (c, maxPreDelaySamples);
        if (s < 75)
        {
            // A small room: the tail after N frames drops by 24 dB.
            int n = (int) ((double) length * (0.05 + 0.95 * (double) s / 75.0));
            // For example, length 44100 and s 50 give n = 44100 × (0.05 + 0.95 × 50/75) ≈ 30135. n
            // is then kept in 2..length-1 so that n-1 stays positive.
            if (n < 2)
                n = 2;
            if (n >= length)
                n = length - 1;
            const float step = 0.0630957f / (float) (n - 1);
            float g = 1.0f;
            for (int k = 0; k < length; ++k)
            {
                if (k < n)
                {
                    dst[k] = src[k] * g;
                    g += step;
                }
                else
                {
                    dst[k] = src[k] * 0.0630957f;
                }
            }
            continue;
        }
        // A larger room raises the tail along the whole response.
        const float a = s < 100 ? 0.0630957f : 3.981072f;
        const float b = s < 100 ? 25.0f : 50.0f;
        const float m = ((float) std::abs (s - 100) * a / b) / (float) std::max (1, length - 1);
        float g = 1.0f;
        for (int k = 0; k < length; ++k)
        {
            dst[k] = src[k] * g;
            g += m;
        }
    }
}

void VKIRData::runShelf (BiquadFilter* shelf, juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination)
{
    decode();
    // The reset keeps the filter state of the last run out of this one.
    shelf->reset();
    ensureShape (destination);
    const int length = source.getNumSamples() - maxPreDelaySamples;
    // On a mismatch the destination keeps its current contents, either zeros from ensureShape or
    // an earlier result.
    if (length <= 0 || source.getNumChannels() != shelf->getNumChannels())
        return;
    for (int c = 0; c < 2; ++c)
        shelf->process (c, source.getReadPointer (c, maxPreDelaySamples), destination.getWritePointer (c, maxPreDelaySamples), length);
}

void VKIRData::applyLSFilter (BiquadFilter* shelf)
{
    // With treble already applied, the bass shelf runs on trebleShelved, so bassShelved holds both
    // shelves.
    runShelf (shelf, trebleApplied ? trebleShelved : base(), bassShelved);
    bassApplied = true;
}

void VKIRData::applyHSFilter (BiquadFilter* shelf)
{
    runShelf (shelf, bassApplied ? bassShelved : base(), trebleShelved);
    trebleApplied = true;
}

void VKIRData::setFilterStatus (BiquadFilter* ls, bool bassOn, BiquadFilter* hs, bool trebleOn)
{
    // lastShelf is 2 when the bass shelf ran last and 3 when the treble shelf did; the buffer that
    // ran last holds both shelves. For example, turning both on from none runs bass from base,
    // then treble on bassShelved, and sets lastShelf to 3.
    const bool bass = bassApplied, treble = trebleApplied;
    if (! bass && ! treble)
    {
        if (bassOn)
            applyLSFilter (ls);
        if (trebleOn)
            applyHSFilter (hs);
        if (bassOn && trebleOn)
            lastShelf = 3;
    }
    else if (bass && ! treble)
    {
        if (! bassOn && ! trebleOn)
            bassApplied = false;
        else if (bassOn && ! trebleOn)
            setFilterCoeff (ls, hs, true);
        else if (! bassOn && trebleOn)
        {
            bassApplied = false;
            applyHSFilter (hs);
        }
        else
        {
            applyHSFilter (hs);
            lastShelf = 3;
        }
    }
    else if (! bass && treble)
    {
        if (! bassOn && ! trebleOn)
            trebleApplied = false;
        else if (bassOn && ! trebleOn)
        {
            trebleApplied = false;
            applyLSFilter (ls);
        }
        else if (! bassOn && trebleOn)
            setFilterCoeff (ls, hs, false);
        else
        {
            applyLSFilter (ls);
            lastShelf = 2;
        }
    }
    else
    {
        if (! bassOn && ! trebleOn)
        {
            bassApplied = false;
            trebleApplied = false;
        }
        else if (bassOn && ! trebleOn)
        {
            trebleApplied = false;
            // When bass ran last, bassShelved also holds the treble shelf, so it is rebuilt from
            // base once trebleApplied is false. When treble ran last, bassShelved already holds
            // bass alone.
            if (lastShelf == 2)
                applyLSFilter (ls);
        }
        else if (! bassOn && trebleOn)
        {
            bassApplied = false;
            // This is the same rule mirrored: trebleShelved holds bass too only if it ran last.
            if (lastShelf == 3)
                applyHSFilter (hs);
        }
        else
        {
            bassApplied = false;
            trebleApplied = false;
            applyLSFilter (ls);
            applyHSFilter (hs);
            lastShelf = 3;
        }
    }
}

void VKIRData::setFilterCoeff (BiquadFilter* ls, BiquadFilter* hs, bool bassChanged)
{
    const bool bass = bassApplied, treble = trebleApplied;
    if (bass && ! treble)
    {
        if (bassChanged)
            applyLSFilter (ls);
    }
    else if (! bass && treble)
    {
        if (! bassChanged)
            applyHSFilter (hs);
    }
    else if (bass && treble)
    {
        // The changed shelf always ends up applied last.
        if (bassChanged)
        {
            // If the bass shelf ran last, its input (trebleShelved) is still valid and only the
            // bass shelf runs again.
            if (lastShelf == 2)
                applyLSFilter (ls);
            else
            {
                // Clearing both flags makes the treble shelf run on base, and then the bass shelf
                // runs on its output.
                bassApplied = trebleApplied = false;
                applyHSFilter (hs);
                applyLSFilter (ls);
                lastShelf = 2;
            }
        }
        else
        {
            if (lastShelf == 3)
                applyHSFilter (hs);
            else
            {
                bassApplied = trebleApplied = false;
                applyLSFilter (ls);
                applyHSFilter (hs);
                lastShelf = 3;
            }
        }
    }
}

void VKIRData::getProcessedAudioBuffer (juce::AudioBuffer<float>& out, int offset)
{
    decode();
    juce::AudioBuffer<float>* chosen = &base();
    // With one shelf applied, its buffer is used; with both, the one that ran last is used.
    if (bassApplied && ! trebleApplied)
        chosen = &bassShelved;
    else if (! bassApplied && trebleApplied)
        chosen = &trebleShelved;
    else if (bassApplied && trebleApplied)
        chosen = lastShelf == 2 ? &bassShelved : lastShelf == 3 ? &trebleShelved : lastShelf == 0 ? &decoded : &sized;

    // A version not yet made, or one that init() cleared, has a different length, and then the
    // unshaped decoding is used.
    if (chosen->getNumSamples() != decoded.getNumSamples())
        chosen = &decoded;
    const int total = chosen->getNumSamples();
    // The offset is kept within the buffer. An offset of maxPreDelaySamples minus the pre-delay
    // leaves exactly that many silent frames in front: with 4410 and 441, the view starts at 3969.
    const int o = juce::jlimit (0, total, offset);
    if (chosen->getNumChannels() < 2 || total - o <= 0)
    {
        out.setSize (2, 0);
        return;
    }
    float* const ptrs[2] = { chosen->getWritePointer (0, o), chosen->getWritePointer (1, o) };
    // `out` refers to the chosen buffer's frames; for an embedded response these may be the shared
    // decoding.
    out.setDataToReferTo (const_cast<float**> (ptrs), 2, total - o);
}
