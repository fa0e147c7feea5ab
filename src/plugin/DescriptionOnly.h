#pragma once

// While one lives, the plug-in instances this thread makes are made only to be described: a host
// or the build reads their name, buses, parameters and programs (the build so writes the LV2
// bundle's Turtle files). Such an instance loads no preset, sample library or tab file, sets up no
// folder of the user's and says nothing. It includes nothing: the framework's wrapper sources
// include it.
namespace GrwPlugin
{
class ScopedDescriptionOnly
{
public:
    ScopedDescriptionOnly();
    ~ScopedDescriptionOnly();

    ScopedDescriptionOnly (const ScopedDescriptionOnly&) = delete;
    ScopedDescriptionOnly& operator= (const ScopedDescriptionOnly&) = delete;

private:
    bool wasDescribing;
};
} // namespace GrwPlugin
