/*
 * Clears the weak references on destruction, after which an IndexedValue gives void.
 */
#include "runtime/scripting/AssignableObject.h"

namespace vezu
{

AssignableObject::~AssignableObject()
{
    masterReference.clear();
}

} // namespace vezu
