/*
 * Defines the interface's constructors, assignment and destructor out of line, each with default
 * behaviour.
 */
#include "Plugins/UnitCore/PluginFactory.h"

cIPluginFactory::cIPluginFactory() = default;
cIPluginFactory::cIPluginFactory(const cIPluginFactory& other) = default;
cIPluginFactory& cIPluginFactory::operator=(const cIPluginFactory& other) = default;
cIPluginFactory::~cIPluginFactory() = default;
