#pragma once
// The aircraft, ship and ground plug-ins and the weapons link this library by name: what they
// use carries UNITAI_API, and everything else stays hidden inside it.
#define UNITAI_API __attribute__((visibility("default")))
