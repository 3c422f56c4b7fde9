// The texts of the message table, English then French in each row. A text
// split where an escaped byte meets a letter stands in parentheses.
#include "settings/messages.h"

// Rows must follow the order of MessageRow, because a text is found by position alone: a text left
// out, or a missing comma that joins two neighbours, shifts all later ones and leaves a null at
// the end, which still compiles. Texts used as formats need the same conversions in the same order
// in both languages: MSG_REQ_FILE takes three strings between its bars, MSG_ASK_FIRST and
// MSG_ASK_LAST two integers. A hexadecimal escape swallows all hexadecimal digits after it, so a
// literal is split where the next letter is one of a to f, as in "invers\xE9" "e"; the compiler
// joins the pieces again.
const char* const MessageTable[MSG_COUNT * kMessageLanguages] = {
    // MSG_HELP_HIGH_CLIP
    "This minislider moves the high clipping value.",
    "Ce minislider bouge la valeur haute de coupure.",
    // MSG_HELP_SHIFT_CLIPS
    "This minislider moves the two clipping values up or down, up to their limits.",
    "Ce minislider d\xE9place les deux limites de coupure jusqu'a leurs limites.",
    // MSG_HELP_LOW_CLIP
    "This minislider moves the low clipping value.",
    "Ce minislider d\xE9place la valeur basse de coupure.",
    // MSG_HELP_INVERT
    "This button inverts the displayed alpha.\n\nwhen inverted,\nan Exclamation mark will be shown and\nthe grey "
    "circular range will be swapped.",
    "Ce bouton inverse l'alpha affich\xE9.\n\nEn cas d'inversion,\nun point d'exclamation sera affich\xE9 et\nle "
    "cercle d\xE9grad\xE9 gris sera retourn\xE9.",
    // MSG_HELP_LAYER_UP
    "Jumps to higher layer if exists.",
    "Saute au calque sup\xE9rieur s'il existe.",
    // MSG_HELP_LAYER_DOWN
    "Jumps to lower layer if exists.",
    "Saute au calque inf\xE9rieur s'il existe.",
    // MSG_HELP_PREV_IMAGE
    "Jumps to previous image if exists.",
    ("Saute \xE0 l'image pr\xE9"
     "c\xE9"
     "dente si elle existe."),
    // MSG_HELP_NEXT_IMAGE
    "Jumps to next image if exists.",
    "Saute \xE0 l'image suivante si elle existe.",
    // MSG_HELP_SAVE
    "Saves a range of alphas to disk.\nThe image mode used will be the one selected in Aura.",
    "Sauve une selection d'images sur un disque.\nLe mode de sauvegarde utilis\xE9 sera celui s\xE9lectionn\xE9 dans "
    "Aura.",
    // MSG_HELP_WRITE
    "Writes alpha representations to current layer.",
    "Inscrit l'alpha sur le calque courant.",
    // MSG_REQ_FILE
    "TV_ReqFile Enter the path and name of the image to save|%s|%s|%s",
    "TV_ReqFile entrez le chemin et le nom des images \xE0 sauver|%s|%s|%s",
    // MSG_ASK_WRITE
    "This Will Copy alpha to layer(s).\nAre ou sure?",
    "Etes vous s\xFBrs de vouloir copier l'alpha sur les calques?",
    // MSG_YES
    "Yes",
    "Oui",
    // MSG_NO
    "No",
    "Non",
    // MSG_ASK_FIRST
    "Enter FIRST frame to save\n(min: %d   max: %d)",
    "Entrez le num\xE9ro de la premi\xE9re image \xE0 sauver\n(min: %d   max: %d)",
    // MSG_ASK_LAST
    "Enter LAST frame to save\n(min: %d   max: %d)",
    "Entrez le num\xE9ro de la derni\xE8re image \xE0 sauver\n(min: %d   max: %d)",
    // MSG_ASK_NUMBERING
    "Select the numering mode you want for stills.",
    "S\xE9lectionnez le mode de num\xE9ration que vous d\xE9sirez pour vos images.",
    // MSG_RELATIVE
    "Relative",
    "Relatif",
    // MSG_ABSOLUTE
    "Absolute",
    "Absolu",
    // MSG_ABOUT
    "* * *   %s V%d.%2d   * * *\n\nShows the alpha channel of the current image as a grey picture,\nwith a low and a "
    "high clip and an inverted view,\nand saves or writes the grey views of a range of images.\n",
    ("* * *   %s V%d.%2d   * * *\n\nMontre le canal alpha de l'image courante en niveaux de gris,\navec une coupure "
     "basse et une coupure haute et une vue invers\xE9"
     "e,\net sauve ou inscrit les vues grises d'une suite d'images.\n"),
};
