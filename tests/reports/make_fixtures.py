# Writes the template fixtures and their expected output in code page 1254.
# The expected lines are written out by hand from the template rules; run
# once when a fixture changes and review the diff.
import os
here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")

def write(name, lines):
    with open(os.path.join(here, name), "wb") as f:
        for l in lines:
            f.write(l.encode("cp1254") + b"\r\n")

def blanks(n): return " " * n
FOOTER = lambda n: [" ", " _______________", " Listelenen" + "%5d" % n]

# rows: ID AD GRUP ALT TUTAR ADET
# 1 Ayşe A x 1234.5 3 / 2 Çelik A y 10.25 1 / 3 Ömer B y 2500.75 2

# --- every detail marker
det = "{[AD   ] [$TUTAR   ] [~1TUTAR  ] [|2TUTAR   ] [+ADET] [>ADET] [:AD    ] [ #]}"
write("markers.LST", [" Liste", " Ad      Tutar", " ------- --------", det, "Son"])
L = len(det)
def row(ad, t2, t1, adet, centred, n):
    return " " + ad.ljust(7) + " " + t2.rjust(11) + " " + t1.rjust(11) + " " + t2.rjust(12) + " " + \
        adet.rjust(7) + " " + adet.rjust(7) + " " + centred + " " + n.ljust(4) + " "
grand = " " + blanks(7) + " " + "3.745,50".rjust(11) + " " + "3.745,5".rjust(11) + " " + blanks(12) + \
    " " + "6".rjust(7) + " " + blanks(7) + " " + blanks(9) + " " + blanks(4) + " "
write("markers.LST.out", [" Liste", " Ad      Tutar", " ------- --------",
    row("Ayşe", "1.234,50", "1.234,5", "3", "   Ayşe  ", "1"),
    row("Çelik", "10,25", "10,3", "1", "  Çelik  ", "2"),
    row("Ömer", "2.500,75", "2.500,8", "2", "   Ömer  ", "3"),
    " " + "=" * (L - 1), grand] + FOOTER(3) + [" ", "Son"])

# --- groups and sub-groups
det = "{[^GRUP] [_ALT] [AD    ] [$TUTAR   ]}"
write("groups.LST", [" Gruplu", " Ad", " --", det])
L = len(det)
assert L == 37
def g(gr, alt, ad, t): return " " + gr.ljust(7) + " " + alt.ljust(6) + " " + ad.ljust(8) + " " + t.rjust(11) + " "
def tot(label, t): return label + blanks(25 - 12) + t.rjust(11) + " "
dotted = "   " + "." * 33
under = " " + "_" * 35
def subhead(k): return ("   Alt Grup : " + k).ljust(36, ".")
write("groups.LST.out", [" Gruplu", " Ad", " --",
    " Grup : A", " ........",
    subhead("x"),
    g("A", "x", "Ayşe", "1.234,50"),
    dotted, tot("   Adet:   1", "1.234,50"), "",
    subhead("y"),
    g("A", "y", "Çelik", "10,25"),
    dotted, tot("   Adet:   1", "10,25"), "",
    under, tot(" Adet :    2", "1.244,75"), "",
    " Grup : B", " ........",
    subhead("y"),
    g("B", "y", "Ömer", "2.500,75"),
    dotted, tot("   Adet:   1", "2.500,75"), "",
    under, tot(" Adet :    1", "2.500,75"), "",
    " " + "=" * 36, blanks(25) + "3.745,50".rjust(11) + " "] + FOOTER(3) + [" "])

# --- header placeholders (header row: Ömer, 2500.75)
write("header.RPF", [
    "[%TUTAR                      ]|",
    "Tutar:[$TUTAR    ] [~3TUTAR    ] [~TUTAR   ] [>ADET ] [:AD     ]|",
    "[*MTUTAR       ] [$/MTUTAR ] [YOK    ] [3.] [PYETKILI] [FILITRE]|",
    "Ad [AD", "[A[AD] ]"])
write("header.RPF.out", [
    "İkiBinBeşYüzTL-YetmişBeşKR".ljust(30) + "|",
    "Tutar:" + "2.500,75".rjust(12) + " " + "2.500,750".rjust(13) + " " + "2.500,75".rjust(11) + " " +
        "2".rjust(8) + " " + "   Ömer".ljust(10) + "|",
    "2.500.750.000".ljust(16) + " " + "0,00".rjust(11) + " " + "UNDEFINED" + " " + "y".ljust(4) + " " +
        "ADM".ljust(10) + " " + blanks(9) + "|",
    "Ad [AD", "UNDEFI ]"])

# --- printer codes and the code page
write("codes.RPF", ["<027015>Başlık", "<027 069>X<012>", "<0651>Ğ", "İşÇüÖ€é"])
write("codes.RPF.out", ["\x1b\x0f" + blanks(8) + "Başlık", "\x1bE" + blanks(9) + "X\x0c" + blanks(5),
    "A" + blanks(6) + "Ğ", "İşÇüÖ€é"])

# --- fixed body length; "05" at the very end is no count
write("body.RPF", [" Fis", " Ad", "{[AD   ] [+ADET]}05x", " Ad", "{[AD   ]}05"])
def b(ad, n): return " " + ad.ljust(7) + " " + n.rjust(7) + " "
write("body.RPF.out", [" Fis", " Ad",
    b("Ayşe", "3"), b("Çelik", "1"), b("Ömer", "2"), " " + "=" * 16, b("", "6"), "", "", " ",
    " Ad", " Ayşe    ", " Çelik   ", " Ömer    ", " " + "=" * 8, blanks(9), " "])

# --- the rows from the template's own SQL line, split lines with "é"
write("sql.LST", [" SQL", ">>>>>>>>>>>>>>>", "SELECT AD, TUTAR FROM REPTEST WHERE TUTAR > 100 ORDER BY ID",
    " Ad", "{[AD    ]é[$TUTAR   ]}"])
write("sql.LST.out", [" SQL", " Ad", " Ayşe    ", "   1.234,50 ", " Ömer    ", "   2.500,75 ",
    " " + "=" * 8, blanks(9), "   3.735,25 "] + FOOTER(2) + [" "])
