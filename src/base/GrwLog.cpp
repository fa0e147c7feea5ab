#include "base/GrwLog.h"

#include "base/LocalAppInfo.h"
#include "base/VKProperty.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace GrwLog
{
namespace
{
// -1 when GRW_LOG is not set, otherwise what it says.
int environmentChoice()
{
    const char* value = std::getenv ("GRW_LOG");
    if (value == nullptr || *value == 0)
        return -1;
    const juce::String text (value);
    for (const char* off : { "0", "off", "false", "no" })
        if (text.equalsIgnoreCase (off))
            return 0;
    return 1;
}

// Decided when the library is loaded, before any instance or thread exists.
std::atomic<bool> verbose { environmentChoice() == 1 };

// A bounded multi-producer queue (one sequence number per slot): several instances' audio
// threads may post at once; one drainer at a time, under the writer's mutex. Everything in it is
// trivially destructible, so a thread that posts while the process ends touches nothing freed.
struct Slot
{
    std::atomic<size_t> sequence;
    Level level;
    bool hasValue;
    double value;
    char text[maxQueuedText + 1];
};

constexpr size_t queueSize = 256; // a power of two
struct Queue
{
    Queue()
    {
        for (size_t i = 0; i < queueSize; ++i)
            slots[i].sequence.store (i, std::memory_order_relaxed);
    }

    Slot slots[queueSize];
    std::atomic<size_t> writePosition { 0 };
    std::atomic<size_t> readPosition { 0 };
    std::atomic<unsigned> dropped { 0 };
};
Queue queue;

bool push (Level level, const char* text, bool hasValue, double value) noexcept
{
    if (level != Level::error && ! verbose.load (std::memory_order_relaxed))
        return false;

    auto position = queue.writePosition.load (std::memory_order_relaxed);
    Slot* slot = nullptr;
    for (;;)
    {
        slot = &queue.slots[position & (queueSize - 1)];
        const auto sequence = slot->sequence.load (std::memory_order_acquire);
        const auto difference = (std::ptrdiff_t) sequence - (std::ptrdiff_t) position;
        if (difference == 0)
        {
            if (queue.writePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                break;
        }
        else if (difference < 0)
        {
            queue.dropped.fetch_add (1, std::memory_order_relaxed);
            return false;
        }
        else
        {
            position = queue.writePosition.load (std::memory_order_relaxed);
        }
    }

    slot->level = level;
    slot->hasValue = hasValue;
    slot->value = value;
    size_t n = 0;
    if (text != nullptr)
        for (; n < (size_t) maxQueuedText && text[n] != 0; ++n)
            slot->text[n] = text[n];
    slot->text[n] = 0;
    slot->sequence.store (position + 1, std::memory_order_release);
    return true;
}

// What only non-audio threads touch. Never destroyed: threads may still write while the process
// ends (the disk-streaming thread says goodbye from a static destructor).
struct Writer
{
    std::mutex mutex;
    Sink sink = nullptr;
};

Writer& writer()
{
    static auto* w = new Writer();
    return *w;
}

void emit (Writer& w, const juce::String& line)
{
    if (w.sink != nullptr)
    {
        w.sink (line);
        return;
    }
    const auto text = "Vornak Metal Grimward: " + line + "\n";
    std::fputs (text.toRawUTF8(), stderr);
    std::fflush (stderr);
}

// Callers hold the writer's mutex.
void drainLocked (Writer& w)
{
    for (;;)
    {
        const auto position = queue.readPosition.load (std::memory_order_relaxed);
        auto& slot = queue.slots[position & (queueSize - 1)];
        if (slot.sequence.load (std::memory_order_acquire) != position + 1)
            break;

        juce::String line (juce::CharPointer_UTF8 (slot.text));
        if (slot.hasValue)
            line << " " << (std::isfinite (slot.value) && slot.value == std::round (slot.value) && std::abs (slot.value) < 1.0e15
                                ? juce::String ((juce::int64) slot.value)
                                : juce::String (slot.value));
        queue.readPosition.store (position + 1, std::memory_order_relaxed);
        slot.sequence.store (position + queueSize, std::memory_order_release);
        emit (w, line);
    }

    if (const auto lost = queue.dropped.exchange (0, std::memory_order_relaxed))
        emit (w, juce::String (lost) + " diagnostic lines from the audio thread were dropped");
}
} // namespace

void write (Level level, const juce::String& line)
{
    auto& w = writer();
    const std::lock_guard<std::mutex> lock (w.mutex);
    drainLocked (w);
    if (level == Level::error || verbose.load (std::memory_order_relaxed))
        emit (w, line);
}

bool isVerbose() noexcept
{
    return verbose.load (std::memory_order_relaxed);
}

void setVerbose (bool shouldBeVerbose) noexcept
{
    verbose.store (shouldBeVerbose, std::memory_order_relaxed);
}

void applySetting()
{
    if (environmentChoice() >= 0)
        return;
    // The setting only ever asks for the lines; it never silences what a tool's --verbose asked for.
    const auto setting = VKProperty::readKey ("info", juce::String (LocalAppInfo::getInstance().getAppName()), "DiagnosticLog");
    if (setting.toString().equalsIgnoreCase ("true"))
        setVerbose (true);
}

bool post (Level level, const char* text) noexcept
{
    return push (level, text, false, 0.0);
}

bool post (Level level, const char* text, double value) noexcept
{
    return push (level, text, true, value);
}

void drain()
{
    auto& w = writer();
    const std::lock_guard<std::mutex> lock (w.mutex);
    drainLocked (w);
}

void setSink (Sink sink)
{
    auto& w = writer();
    const std::lock_guard<std::mutex> lock (w.mutex);
    w.sink = sink;
}
} // namespace GrwLog
