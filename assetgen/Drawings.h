// One thread at a time.
#pragma once

#include <string>

#include "Painter.h"

namespace assetgen {

// Small pictograms drawn from shapes, for buttons and icons.
enum class Symbol {
    None,
    Paw,
    Star,
    Planet,
    Globe,
    Castle,
    Pagoda,
    Painting,
    Calendar,
    Piano,
    Note,
    Drum,
    Rocket,
    Bluetooth,
    Nfc,
    House,
    Arrow,
    Gear,
    Bell,
    Envelope,
    Phone,
    Chat,
    Bird,
    Eye,
    EyeClosed,
    Cards,
    Reader,
};

// The picture vocabulary of the app's artwork: friendly rounded shapes in bright colours.
class Drawings {
public:
    // A glossy rounded body filling the picture, with a white rim.
    static void tile(Painter& p, Colour colour, double radius);
    // A glossy disc filling the picture.
    static void disc(Painter& p, Colour colour);
    // A rounded button: body, an optional pictogram above, an optional word below (or
    // centred when there is no pictogram).
    static void button(Painter& p, Colour colour, bool round, Symbol symbol,
                       const std::string& text);
    static void symbol(Painter& p, Symbol symbol, double cx, double cy, double size, Colour colour);
    // White puffs around (cx, cy), `width` wide.
    static void cloud(Painter& p, double cx, double cy, double width);
    // A smiling child's face in a circle of radius r.
    static void face(Painter& p, double cx, double cy, double r, Colour ground);
    // A sky with hills and a sun, filling the picture.
    static void landscape(Painter& p, Colour skyTop, Colour skyBottom, Colour hills);
};

}  // namespace assetgen
