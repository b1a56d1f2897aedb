// Components that know which page of the documentation explains what they show.
#pragma once

#include "ui/markdown/MarkdownLink.h"

namespace vezu
{

class ComponentWithDocumentation
{
public:
    virtual ~ComponentWithDocumentation() = default;

    /** The page for what the component shows now; an empty link when there is none. */
    virtual MarkdownLink getLink() const = 0;
};

} // namespace vezu
