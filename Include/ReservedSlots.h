#pragma once
// A slot that keeps its place in an interface's order but that nothing calls; implementations
// need not override it.
#define VANTOREL_RESERVED_SLOT(n) \
    virtual void Reserved##n() {}
