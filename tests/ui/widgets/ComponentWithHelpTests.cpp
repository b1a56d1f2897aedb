// Help-offering components and their handler outlive each other in either order.

#include "ui/widgets/ComponentWithHelp.h"

#include <gtest/gtest.h>

#include <memory>

namespace vezu::test
{
namespace
{

struct Handler final : public ComponentWithHelp::GlobalHandler
{
    void showHelp (ComponentWithHelp* c) override { shown = c->getMarkdownHelpUrl(); }
    juce::String shown;
};

struct Helped final : public ComponentWithHelp
{
    using ComponentWithHelp::ComponentWithHelp;
    juce::String getMarkdownHelpUrl() const override { return "help.md"; }
};

TEST (ComponentWithHelp, ComponentsAndTheirHandlerGoInEitherOrder)
{
    auto handler = std::make_unique<Handler>();
    auto a = std::make_unique<Helped> (handler.get());
    auto b = std::make_unique<Helped> (handler.get());
    EXPECT_EQ (handler->getNumHelpComponents(), 2);

    EXPECT_TRUE (a->openHelp());
    EXPECT_EQ (handler->shown, "help.md");

    a.reset();
    EXPECT_EQ (handler->getNumHelpComponents(), 1);

    // The handler goes first: the component keeps working without it.
    handler.reset();
    EXPECT_EQ (b->getHandler(), nullptr);
    EXPECT_FALSE (b->openHelp());
    b.reset();

    Helped alone (nullptr);
    EXPECT_FALSE (alone.openHelp());
}

} // namespace
} // namespace vezu::test
