/*
 * Supplies the ordered table from family name to factory builder.
 */
#include "radedodade/factory/LibraryFamilies.h"

namespace radedodade
{

namespace
{
// The family type lives in the template argument, so the lambda captures nothing. No factory
// exists until the builder is called with a network, and the caller then owns the result.
template <typename F> NodeFactory::Builder builderOf()
{
    return [] (DspNetwork* n) -> std::unique_ptr<NodeFactory> { return std::make_unique<F> (n); };
}
} // namespace

std::vector<std::pair<juce::String, NodeFactory::Builder>> getLibraryFamilyBuilders()
{
    return {
        { "core", builderOf<core::Factory>() },         { "math", builderOf<math::Factory>() },
        { "envelope", builderOf<envelope::Factory>() }, { "routing", builderOf<routing::Factory>() },
        { "analyse", builderOf<analyse::Factory>() },   { "fx", builderOf<fx::Factory>() },
        { "control", builderOf<control::Factory>() },   { "dynamics", builderOf<dynamics::Factory>() },
        { "filters", builderOf<filters::Factory>() },   { "jdsp", builderOf<jdsp::Factory>() },
    };
}

} // namespace radedodade
