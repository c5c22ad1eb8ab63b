#pragma once
// The aircraft, ship and ground plug-ins and the weapons link this library by name: what they
// use carries UNITAI_API, and everything else stays hidden inside it.
//
// Threads: everything in the library runs on the main thread, inside an occupant's update or
// the network dispatch that hands a stack image to an occupant, and nothing in it is locked.
// Controllers made by one plug-in are called by those of another on that same thread: a gun
// aims at an aircraft's pilot, an aircraft reads a carrier's boat controller, a leader pushes
// commands into its wingmen's stacks. No controller may be kept or called from another thread.
#define UNITAI_API __attribute__((visibility("default")))
