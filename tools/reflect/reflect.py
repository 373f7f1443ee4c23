#!/usr/bin/env python3
"""Generates the type table of one library folder from its annotated headers.

    reflect.py --out FILE --anchor NAME --flags FILE HEADER...

Reads the headers with libclang, finds the classes, structs and enumerations marked SCRIPT and
writes one C++ file of plain thunks and constant tables for them. A public member that cannot
cross to scripts stops the run with "file:line: error: ...", unless it is marked NOSCRIPT.

Written in Python over clang.cindex: the generator is a build step, not a library, and the
tables it writes are text; the C++ templates in engine/reflect/marshal.h do the type work, so
the generator only has to classify types and spell them.
"""

import argparse
import os
import re
import sys

import clang.cindex as ci

K = ci.CursorKind
T = ci.TypeKind

LIBCLANG_CANDIDATES = [
    "/usr/lib/llvm-19/lib/libclang.so.1",
    "/usr/lib/llvm-19/lib/libclang-19.so.1",
    "/usr/lib/x86_64-linux-gnu/libclang-19.so.1",
    "/usr/lib/aarch64-linux-gnu/libclang-19.so.1",
]

OPERATORS = {
    "operator+": ("__add", "__unm_never"),
    "operator-": ("__sub", "__unm"),
    "operator*": ("__mul", None),
    "operator/": ("__div", None),
    "operator%": ("__mod", None),
    "operator==": ("__eq", None),
    "operator<": ("__lt", None),
    "operator<=": ("__le", None),
}
# Operators that scripts get from the ones above, or that have no script form.
IGNORED_OPERATORS = {"operator!=", "operator>", "operator>=", "operator=", "operator<=>", "operator+=",
                     "operator-=", "operator*=", "operator/=", "operator%="}
OP_SYMBOL = {"__add": "+", "__sub": "-", "__mul": "*", "__div": "/", "__mod": "%", "__eq": "==", "__lt": "<",
             "__le": "<=", "__unm": "-"}


class BindError(Exception):
    pass


errors = []


def where(cursor):
    loc = cursor.location
    name = loc.file.name if loc.file else "?"
    return f"{name}:{loc.line}"


def fail(cursor, message):
    errors.append(f"{where(cursor)}: error: {message}")


def annotations(cursor):
    return [c.spelling for c in cursor.get_children() if c.kind == K.ANNOTATE_ATTR and c.spelling.startswith("kalvet:")]


def has(cursor, tag):
    return any(a == "kalvet:" + tag or a.startswith("kalvet:" + tag + ":") for a in annotations(cursor))


def value_of(cursor, tag):
    for a in annotations(cursor):
        if a.startswith("kalvet:" + tag + ":"):
            return a[len("kalvet:" + tag + ":"):]
    return None


def script_name(cursor, cpp_name=None):
    override = value_of(cursor, "name")
    if override:
        return override
    name = cpp_name if cpp_name is not None else cursor.spelling
    # A name that C++ cannot spell (a keyword, a member named like its type) carries a trailing
    # underscore; scripts and stored files keep the exact one.
    return name[:-1] if name.endswith("_") and len(name) > 1 else name


def qualified(cursor):
    parts = []
    c = cursor
    while c is not None and c.kind != K.TRANSLATION_UNIT:
        if c.kind in (K.NAMESPACE, K.CLASS_DECL, K.STRUCT_DECL, K.ENUM_DECL, K.CLASS_TEMPLATE, K.UNION_DECL):
            if not c.spelling:
                raise BindError("anonymous scopes cannot be bound")
            parts.append(c.spelling)
        c = c.semantic_parent
    return "::" + "::".join(reversed(parts))


def full_script_name(cursor):
    parts = []
    c = cursor
    while c is not None and c.kind != K.TRANSLATION_UNIT:
        if c.kind == K.NAMESPACE:
            parts.append(c.spelling)
        elif c.kind in (K.CLASS_DECL, K.STRUCT_DECL, K.ENUM_DECL):
            parts.append(script_name(c))
        c = c.semantic_parent
    return ".".join(reversed(parts))


def ident(text):
    return re.sub(r"[^A-Za-z0-9_]", "_", text.strip(":").replace("::", "_"))


def cstr(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def decl_qualified_name(t):
    d = t.get_declaration()
    if d is None or d.kind == K.NO_DECL_FOUND:
        return None
    try:
        return qualified(d).lstrip(":")
    except BindError:
        return None


def template_of(decl):
    """The class template that an implicit instance was made from (libclang shows an instance's
    bases and members only on its template), or None."""
    t = ci.conf.lib.clang_getSpecializedCursorTemplate(decl)
    return t if t is not None and not t.kind.is_invalid() and t.kind == K.CLASS_TEMPLATE else None


def derives_from_object(decl, seen=None):
    if decl is None or decl.kind == K.NO_DECL_FOUND:
        return False
    if qualified_safe(decl) == "Engine::Object":
        return True
    tmpl = template_of(decl)
    if tmpl is not None:
        decl = tmpl
    defn = decl.get_definition() or decl
    for b in defn.get_children():
        if b.kind == K.CXX_BASE_SPECIFIER:
            if derives_from_object(b.type.get_canonical().get_declaration()):
                return True
    return False


def qualified_safe(decl):
    try:
        return qualified(decl).lstrip(":")
    except BindError:
        return ""


def is_bound(decl):
    if decl is None or decl.kind == K.NO_DECL_FOUND:
        return False
    defn = decl.get_definition() or decl
    return has(defn, "script") and not has(defn, "noscript")


def template_args(t):
    n = t.get_num_template_arguments()
    return [t.get_template_argument_type(i) for i in range(max(n, 0))]


STD_STRING = {"std::basic_string", "std::__cxx11::basic_string"}
STD_VIEW = {"std::basic_string_view"}
STD_VECTOR = {"std::vector", "std::__debug::vector"}
STD_MAPS = {"std::map", "std::unordered_map"}


def strip_inline(name):
    return name.replace("__cxx11::", "").replace("__1::", "")


# While the members of a class template are read for an alias that names one of its instances:
# the template's parameter names and the arguments they stand for. Types that mention a
# parameter are spelt with the arguments put in, and left for the compiler to check.
SUBST = {}


def dependent(t):
    if not SUBST:
        return False
    text = t.spelling + " " + t.get_canonical().spelling
    return "type-parameter-" in text or any(re.search(r"\b" + re.escape(n) + r"\b", t.spelling) for n in SUBST)


def substituted(text):
    for name, arg in SUBST.items():
        text = re.sub(r"\b" + re.escape(name) + r"\b", arg, text)
    return text


def check_type(t, role):
    """Raises BindError when a type cannot cross to scripts. role: 'param', 'result', 'field', 'element'."""
    if dependent(t):
        return
    if t.kind == T.LVALUEREFERENCE:
        return check_type(t.get_pointee(), role)
    if t.kind == T.RVALUEREFERENCE:
        raise BindError(f"'{t.spelling}': rvalue references cannot come from scripts")
    c = t.get_canonical()
    k = c.kind
    if k == T.VOID:
        if role in ("result",):
            return
        raise BindError("void is no value")
    if k in (T.BOOL, T.CHAR_U, T.CHAR_S, T.UCHAR, T.SCHAR, T.CHAR16, T.CHAR32, T.SHORT, T.USHORT, T.INT, T.UINT,
             T.LONG, T.ULONG, T.LONGLONG, T.ULONGLONG, T.FLOAT, T.DOUBLE):
        return
    if k == T.ENUM:
        if not is_bound(c.get_declaration()):
            raise BindError(f"enumeration '{t.spelling}' is not bound (mark it SCRIPT)")
        return
    if k == T.POINTER:
        p = c.get_pointee()
        pd = p.get_canonical().get_declaration()
        if qualified_safe(pd) == "Engine::Reflect::TypeInfo" and p.is_const_qualified():
            return
        if p.get_canonical().kind == T.RECORD and derives_from_object(pd):
            if not is_bound(pd) and qualified_safe(pd) != "Engine::Object":
                raise BindError(f"class '{p.spelling}' is not bound (mark it SCRIPT)")
            return
        raise BindError(f"pointer '{t.spelling}' cannot cross to scripts (only handles of bound classes)")
    if k == T.RECORD:
        decl = c.get_declaration()
        name = strip_inline(qualified_safe(decl))
        args = template_args(c)
        if name in {strip_inline(s) for s in STD_STRING}:
            return
        if name == "std::basic_string_view":
            if role != "param":
                raise BindError("a string_view result would dangle; return std::string")
            return
        if name in {"std::vector"}:
            check_type(args[0], "element")
            return
        if name in STD_MAPS:
            check_type(args[0], "element")
            check_type(args[1], "element")
            return
        if name == "std::optional":
            check_type(args[0], "element")
            return
        if name in ("std::tuple", "std::pair"):
            if role != "result":
                raise BindError("several values are results only")
            for a in args:
                check_type(a, "element")
            return
        if name == "std::chrono::time_point":
            if (decl_qualified_name(args[0].get_canonical()) or "").replace("_V2::", "") != "std::chrono::system_clock":
                raise BindError("only system clock times cross to scripts")
            return
        if name == "Engine::Ref":
            pd = args[0].get_canonical().get_declaration()
            if not is_bound(pd) and qualified_safe(pd) != "Engine::Object":
                raise BindError(f"class '{args[0].spelling}' is not bound (mark it SCRIPT)")
            return
        if name == "Engine::Callback":
            check_signature(args[0])
            return
        if name == "Engine::Event":
            if role != "field":
                raise BindError("events are fields")
            for a in args:
                check_type(a, "element")
            return
        if name in ("Engine::Value", "Engine::Reflect::SharedBytes"):
            return
        if derives_from_object(decl):
            if role in ("param",) or role == "object-ref":
                return
            raise BindError(f"objects pass by handle: use Ref<{t.spelling}>")
        if is_bound(decl):
            return
        raise BindError(f"type '{t.spelling}' is not bound (mark it SCRIPT, or the member NOSCRIPT)")
    raise BindError(f"type '{t.spelling}' cannot cross to scripts")


def check_signature(fn_type):
    c = fn_type.get_canonical()
    if c.kind != T.FUNCTIONPROTO:
        raise BindError(f"'{fn_type.spelling}' is no function signature")
    check_type(c.get_result(), "result")
    for a in c.argument_types():
        check_type(a, "element")


def spell(t):
    """The canonical, fully qualified spelling of a type without reference or const."""
    if t.kind in (T.LVALUEREFERENCE, T.RVALUEREFERENCE):
        t = t.get_pointee()
    if dependent(t):
        # As written in the template (members of bound templates spell their types in full).
        text = re.sub(r"^const ", "", t.spelling)
        return substituted(text)
    c = t.get_canonical()
    s = c.spelling
    if c.is_const_qualified():
        s = re.sub(r" const$", "", s) if c.kind == T.POINTER else re.sub(r"^const ", "", s)
    return s


def is_object_record(t):
    c = t.get_canonical()
    return c.kind == T.RECORD and derives_from_object(c.get_declaration())


class Param:
    def __init__(self, cursor, index):
        self.cursor = cursor
        self.index = index
        self.type = cursor.type
        self.has_default = "=" in [tok.spelling for tok in cursor.get_tokens()]
        self.variadic = has(cursor, "variadic")
        t = self.type
        self.is_ref = t.kind == T.LVALUEREFERENCE
        pointee = t.get_pointee() if self.is_ref else None
        self.object_ref = self.is_ref and is_object_record(pointee)
        self.by_ref = self.is_ref and not pointee.is_const_qualified() and not self.object_ref
        self.spelled = spell(t)


class Overload:
    def __init__(self, cursor, params, result, static, ctor=False):
        self.cursor = cursor
        self.params = params
        self.result = result  # clang type or None
        self.static = static
        self.ctor = ctor
        self.cpp_min = sum(1 for p in params if not p.has_default)
        # Scripts may leave out the defaulted and by-reference tail.
        m = 0
        for i, p in enumerate(params):
            if not (p.has_default or p.by_ref or p.variadic):
                m = i + 1
        self.min_args = m
        self.variadic = bool(params) and params[-1].variadic


class TypeEntry:
    def __init__(self, cursor, kind):
        self.cursor = cursor
        self.kind = kind  # Class, Struct, Enum, Static
        self.q = qualified(cursor)
        self.id = ident(self.q)
        self.name = script_name(cursor)
        self.full = full_script_name(cursor)
        langs = value_of(cursor, "script") or ""
        words = {w.strip() for w in langs.split(",") if w.strip()}
        self.languages = []
        if not words or "Lua" in words:
            self.languages.append("::Engine::Reflect::kLua")
        if not words or "JS" in words:
            self.languages.append("::Engine::Reflect::kJs")
        self.methods = {}  # script name -> (flags, [Overload], cpp name)
        self.properties = []  # dicts
        self.ctors = []
        self.items = []
        self.base = None
        self.outer = None
        self.abstract = False
        self.instance = False  # an instance of a class template, named by an alias
        self.subst = {}


def collect_params(cursor):
    return [Param(p, i) for i, p in enumerate(cursor.get_arguments())]


def check_overload(ov, what):
    for p in ov.params:
        try:
            if p.variadic:
                if p is not ov.params[-1] or strip_inline(decl_qualified_name(p.type.get_canonical()) or "") != "std::vector":
                    raise BindError("VARIADIC goes on the last parameter, a std::vector")
            check_type(p.type, "object-ref" if p.object_ref else "param")
        except BindError as e:
            raise BindError(f"{what}: parameter {p.index + 1}: {e}")
    if ov.result is not None:
        try:
            r = ov.result
            if r.kind == T.LVALUEREFERENCE and is_object_record(r.get_pointee()):
                return
            check_type(r, "result")
        except BindError as e:
            raise BindError(f"{what}: result: {e}")


def public(cursor):
    return cursor.access_specifier == ci.AccessSpecifier.PUBLIC


def is_deleted(cursor):
    toks = [t.spelling for t in cursor.get_tokens()]
    return "delete" in toks and "=" in toks


def collect_class(cursor, entry):
    entry.abstract = cursor.is_abstract_record()
    for ch in cursor.get_children():
        if ch.kind == K.CXX_BASE_SPECIFIER:
            bd = ch.type.get_canonical().get_declaration()
            if entry.base is None:
                entry.base = nearest_bound(bd, ch.type)
    is_object = entry.kind == "Class"
    templates = []
    for ch in cursor.get_children():
        if ch.kind in (K.CXX_BASE_SPECIFIER, K.ANNOTATE_ATTR, K.CXX_ACCESS_SPEC_DECL):
            continue
        if ch.kind == K.FRIEND_DECL:
            for f in ch.get_children():
                if f.kind == K.FUNCTION_DECL and f.spelling in OPERATORS and not has(f, "noscript"):
                    add_operator(entry, f, member=False)
            continue
        if not public(ch) or has(ch, "noscript"):
            continue
        try:
            if ch.kind == K.CXX_METHOD:
                add_method(entry, ch)
            elif ch.kind == K.CONSTRUCTOR:
                if ch.is_copy_constructor() or ch.is_move_constructor() or is_deleted(ch) or entry.abstract:
                    continue
                if entry.kind == "Static":
                    continue
                ov = Overload(ch, collect_params(ch), None, True, ctor=True)
                check_overload(ov, f"{entry.q} constructor")
                entry.ctors.append(ov)
            elif ch.kind == K.FIELD_DECL:
                add_field(entry, ch, static=False)
            elif ch.kind == K.VAR_DECL:
                add_field(entry, ch, static=True)
            elif ch.kind in (K.FUNCTION_TEMPLATE, K.DESTRUCTOR, K.TYPEDEF_DECL, K.TYPE_ALIAS_DECL,
                             K.CLASS_DECL, K.STRUCT_DECL, K.ENUM_DECL, K.USING_DECLARATION, K.CLASS_TEMPLATE,
                             K.STATIC_ASSERT, K.CONVERSION_FUNCTION, K.UNION_DECL, K.TYPE_ALIAS_TEMPLATE_DECL):
                if ch.kind == K.CONVERSION_FUNCTION:
                    fail(ch, f"{entry.q}::{ch.spelling}: conversion operators cannot be bound; mark it NOSCRIPT")
                elif ch.kind == K.FUNCTION_TEMPLATE:
                    templates.append(ch)
                continue
        except BindError as e:
            fail(ch, f"{e}; mark the member NOSCRIPT to keep it from scripts")
    check_function_templates(entry, templates)
    if is_object and not entry.abstract and not entry.ctors and not has_declared_ctor(cursor):
        entry.implicit_ctor = True
    elif entry.kind == "Struct" and not entry.ctors and not has_declared_ctor(cursor):
        entry.implicit_ctor = True
    else:
        entry.implicit_ctor = False


def check_function_templates(entry, templates):
    """A function template has no one form to bind. It may stand beside a plain overload of its
    name (scripts call that one, C++ the template); alone it stops the build."""
    bound = set(entry.methods) | {p["name"] for p in entry.properties}
    for ch in templates:
        if script_name(ch) not in bound:
            fail(ch, f"{entry.q}::{ch.spelling}: a function template cannot be bound; give scripts a plain "
                     f"overload of that name, or mark it NOSCRIPT")


def has_declared_ctor(cursor):
    return any(c.kind == K.CONSTRUCTOR for c in cursor.get_children())


# Instances of class templates bound through an alias: canonical spelling -> "::qualified".
INSTANCES = {}


def nearest_bound(decl, instance_type=None):
    if instance_type is not None and instance_type.get_canonical().spelling in INSTANCES:
        return INSTANCES[instance_type.get_canonical().spelling]
    if decl is None or decl.kind == K.NO_DECL_FOUND:
        return None
    defn = decl.get_definition() or decl
    if is_bound(defn):
        return defn
    # An instance of a class template shows its bases only on the template.
    tmpl = template_of(decl)
    if tmpl is not None:
        defn = tmpl
    for b in defn.get_children():
        if b.kind == K.CXX_BASE_SPECIFIER:
            r = nearest_bound(b.type.get_canonical().get_declaration(), b.type)
            if r is not None:
                return r
    return None


def add_operator(entry, fn, member):
    params = collect_params(fn)
    arity = len(params) + (1 if member else 0)
    names = OPERATORS[fn.spelling]
    name = names[0] if arity == 2 else names[1]
    if not name or name.endswith("_never"):
        fail(fn, f"{entry.q}::{fn.spelling} with {arity} operands cannot be bound; mark it NOSCRIPT")
        return
    ov = Overload(fn, params, fn.result_type, True)
    ov.operator = OP_SYMBOL[name]
    ov.member_operator = member
    ov.arity = arity
    try:
        check_overload(ov, f"{entry.q}::{fn.spelling}")
    except BindError as e:
        fail(fn, f"{e}; mark it NOSCRIPT")
        return
    entry.methods.setdefault(name, {"flags": ["kStatic"], "overloads": [], "cpp": fn.spelling})["overloads"].append(ov)


def add_method(entry, ch):
    name_cpp = ch.spelling
    if name_cpp.startswith("operator"):
        if name_cpp in IGNORED_OPERATORS:
            return
        if name_cpp in OPERATORS:
            add_operator(entry, ch, member=True)
            return
        raise BindError(f"{entry.q}::{name_cpp} has no script form")
    if is_deleted(ch):
        return
    static = ch.is_static_method()
    params = collect_params(ch)
    ov = Overload(ch, params, ch.result_type, static)
    check_overload(ov, f"{entry.q}::{name_cpp}")
    name = script_name(ch)
    if has(ch, "property") and not (len(params) == 1 and ch.result_type.get_canonical().kind == T.VOID):
        add_property_getter(entry, ch, name, static)
        return
    # A setter of a property is the one-parameter overload of its name.
    prop = next((p for p in entry.properties if p["name"] == name and p.get("getter") is not None), None)
    if prop is not None and len(params) == 1 and prop["setter"] is None:
        prop["setter"] = ch
        return
    flags = []
    if static:
        flags.append("kStatic")
    if has(ch, "extension"):
        if not static or not params:
            raise BindError("EXTENSION goes on a static function with a receiver as first parameter")
        flags.append("kExtension")
    m = entry.methods.setdefault(name, {"flags": flags, "overloads": [], "cpp": name_cpp})
    if ("kStatic" in m["flags"]) != static:
        raise BindError(f"{entry.q}::{name_cpp}: static and instance overloads share one name")
    m["overloads"].append(ov)


def add_property_getter(entry, ch, name, static):
    params = collect_params(ch)
    if params or ch.result_type.kind == T.VOID:
        raise BindError(f"{entry.q}::{ch.spelling}: a PROPERTY is a getter without parameters")
    # STORED on a getter stores the property through its getter and setter, under its script
    # name unless one is given.
    stored = value_of(ch, "stored")
    if stored is not None and stored == "":
        stored = name
    prop = {"name": name, "cpp": ch.spelling, "getter": ch, "setter": None, "static": static,
            "type": ch.result_type, "field": False, "stored": stored, "cursor": ch}
    entry.properties.append(prop)
    # A setter declared before its getter.
    for mname, m in list(entry.methods.items()):
        if mname == name:
            for ov in m["overloads"]:
                if len(ov.params) == 1 and prop["setter"] is None:
                    prop["setter"] = ov.cursor
            del entry.methods[mname]


def add_field(entry, ch, static):
    t = ch.type
    if t.kind == T.LVALUEREFERENCE:
        raise BindError(f"{entry.q}::{ch.spelling}: reference fields cannot be bound")
    if ch.is_bitfield():
        raise BindError(f"{entry.q}::{ch.spelling}: bit-fields cannot be bound")
    try:
        check_type(t, "field")
    except BindError as e:
        raise BindError(f"{entry.q}::{ch.spelling}: {e}")
    stored = value_of(ch, "stored")
    name = script_name(ch)
    if stored is not None and stored == "":
        stored = name
    readonly = t.is_const_qualified() or t.get_canonical().is_const_qualified()
    entry.properties.append({"name": name, "cpp": ch.spelling, "getter": None, "setter": None, "static": static,
                             "type": t, "field": True, "stored": stored, "readonly": readonly, "cursor": ch})


def collect_enum(cursor, entry):
    for ch in cursor.get_children():
        if ch.kind == K.ENUM_CONSTANT_DECL and not has(ch, "noscript"):
            entry.items.append((script_name(ch), ch.enum_value))


def collect_aliases(cursor, files, out):
    """Aliases marked SCRIPT that name an instance of a class template: each becomes a type."""
    for ch in cursor.get_children():
        if ch.kind == K.NAMESPACE:
            collect_aliases(ch, files, out)
            continue
        if ch.kind not in (K.TYPE_ALIAS_DECL, K.TYPEDEF_DECL) or not has(ch, "script"):
            continue
        loc_file = ch.location.file.name if ch.location.file else None
        if loc_file is None or os.path.realpath(loc_file) not in files:
            continue
        canon = ch.underlying_typedef_type.get_canonical()
        tmpl = next((c.referenced for c in ch.get_children() if c.kind == K.TEMPLATE_REF), None)
        if canon.kind != T.RECORD or tmpl is None or tmpl.kind != K.CLASS_TEMPLATE:
            fail(ch, f"{ch.spelling}: SCRIPT on an alias needs an instance of a class template")
            continue
        params = [c.spelling for c in tmpl.get_children() if c.kind == K.TEMPLATE_TYPE_PARAMETER]
        args = [a.get_canonical().spelling for a in template_args(canon)]
        if len(params) != len(args) or not all(params):
            fail(ch, f"{ch.spelling}: only templates of named type parameters can be bound")
            continue
        instance = "::" + canon.spelling
        kind = "Class" if derives_from_object(tmpl) else "Struct"
        entry = TypeEntry(ch, kind)
        entry.q = instance
        entry.id = ident(qualified(ch) + "::" + ch.spelling)
        # Scripts know the instance by the alias: its namespace and its name.
        entry.full = ".".join(x for x in (full_script_name(ch), entry.name) if x)
        entry.instance = True
        entry.subst = {n: "::" + a for n, a in zip(params, args)}
        INSTANCES[canon.spelling] = instance
        out.append((entry, tmpl))


def walk(cursor, files, out, outer=None):
    for ch in cursor.get_children():
        loc_file = ch.location.file.name if ch.location.file else None
        if ch.kind == K.NAMESPACE:
            walk(ch, files, out)
            continue
        if ch.kind in (K.CLASS_DECL, K.STRUCT_DECL) and ch.is_definition():
            inside = loc_file is not None and os.path.realpath(loc_file) in files
            if inside and has(ch, "script") and not has(ch, "noscript"):
                try:
                    kind = "Class" if derives_from_object(ch) else "Struct"
                    entry = TypeEntry(ch, kind)
                except BindError as e:
                    fail(ch, str(e))
                    continue
                entry.outer = outer
                out.append(entry)
                collect_class(ch, entry)
                if kind == "Struct" and all(p["static"] for p in entry.properties) and all(
                        "kStatic" in m["flags"] for m in entry.methods.values()) and not entry.ctors and (
                        entry.properties or entry.methods) and not any(not p["static"] for p in entry.properties):
                    if not has_declared_ctor(ch) and not any(c.kind == K.FIELD_DECL for c in ch.get_children()):
                        entry.kind = "Static"
                walk(ch, files, out, outer=entry)
            elif inside:
                walk(ch, files, out, outer=None)
            continue
        if ch.kind == K.ENUM_DECL and ch.is_definition():
            inside = loc_file is not None and os.path.realpath(loc_file) in files
            if inside and has(ch, "script") and not has(ch, "noscript"):
                entry = TypeEntry(ch, "Enum")
                entry.outer = outer
                collect_enum(ch, entry)
                out.append(entry)


# --- Output ------------------------------------------------------------------------------------

class Writer:
    def __init__(self, path):
        self.lines = []
        self.path = path

    def __call__(self, text=""):
        if text == "#line default":
            # Back to this file's own lines.
            self.lines.append(f"#line {len(self.lines) + 2} {cstr(self.path)}")
            return
        self.lines.append(text)

    def line_of(self, cursor):
        f = cursor.location.file.name if cursor.location.file else "?"
        self.lines.append(f"#line {cursor.location.line} {cstr(f)}")


def arg_expr(p):
    if p.variadic:
        return f"::Engine::Reflect::Marshal<{p.spelled}>::Rest(c, {p.index})"
    if p.by_ref:
        return f"a{p.index}"
    if p.object_ref:
        return f"::Engine::Reflect::ArgRef<{p.spelled}>(c, {p.index})"
    return f"::Engine::Reflect::Arg<{p.spelled}>(c, {p.index})"


def call_body(w, ov, callee, push_result, indent="    "):
    """Writes the call of ov through callee(args) with the arity switch for defaults."""
    for p in ov.params:
        if p.by_ref:
            w(f"{indent}auto a{p.index} = ::Engine::Reflect::ArgOr<{p.spelled}>(c, {p.index});")
    n = len(ov.params)
    arities = list(range(ov.cpp_min, n + 1)) if not ov.variadic else [n]
    if len(arities) == 1:
        w(f"{indent}{push_result(callee([arg_expr(p) for p in ov.params]))}")
    else:
        w(f"{indent}const int n = c.Count();")
        for i, k in enumerate(arities):
            args = [arg_expr(p) for p in ov.params[:k]]
            cond = f"n <= {k}" if i < len(arities) - 1 else None
            stmt = push_result(callee(args))
            if cond:
                w(f"{indent}{'if' if i == 0 else 'else if'} ({cond}) {{ {stmt} }}")
            else:
                w(f"{indent}else {{ {stmt} }}")
    for p in ov.params:
        if p.by_ref:
            w(f"{indent}::Engine::Reflect::Return(c, a{p.index});")


def result_pusher(ov):
    r = ov.result
    if r is None or r.get_canonical().kind == T.VOID:
        return lambda expr: f"{expr};"
    if r.kind == T.LVALUEREFERENCE and is_object_record(r.get_pointee()):
        return lambda expr: f"::Engine::Reflect::Return(c, &({expr}));"
    return lambda expr: f"::Engine::Reflect::Return(c, {expr});"


def write_type(w, e, tables):
    q = e.q
    tid = e.id
    allow = "true" if False else "false"
    method_rows = []
    # Methods
    for mi, (mname, m) in enumerate(sorted(e.methods.items())):
        rows = []
        for oi, ov in enumerate(m["overloads"]):
            fn = f"M_{tid}_{mi}_{oi}"
            w.line_of(ov.cursor)
            w(f"void {fn}(::Engine::Reflect::Call& c) {{")
            if getattr(ov, "operator", None):
                types = ([f"{q}"] if ov.member_operator else []) + [p.spelled for p in ov.params]
                if ov.member_operator:
                    lhs = f"::Engine::Reflect::Arg<{q}>(c, 0)" if e.kind != "Class" else f"::Engine::Reflect::ArgRef<{q}>(c, 0)"
                    args = [lhs] + [f"::Engine::Reflect::Arg<{p.spelled}>(c, {p.index + 1})" for p in ov.params]
                else:
                    args = [arg_expr(p) for p in ov.params]
                if ov.arity == 1:
                    expr = f"{ov.operator}{args[0]}"
                else:
                    expr = f"{args[0]} {ov.operator} {args[1]}"
                w(f"    ::Engine::Reflect::Return(c, {expr});")
                ov.sig_types = types
            else:
                if ov.static:
                    callee = lambda args, ov=ov, m=m: f"{q}::{m['cpp']}({', '.join(args)})"
                else:
                    w(f"    auto* self = ::Engine::Reflect::SelfOf<{q}>(c);")
                    callee = lambda args, m=m: f"self->{m['cpp']}({', '.join(args)})"
                call_body(w, ov, callee, result_pusher(ov))
                ov.sig_types = [p.spelled + ("*" if p.object_ref else "") for p in ov.params]
            w("}")
            w("#line default")
            rows.append((fn, ov))
        method_rows.append((mname, m, rows))
    # Constructors
    ctor_rows = []
    ctors = list(e.ctors)
    for ci_, ov in enumerate(ctors):
        fn = f"C_{tid}_{ci_}"
        w.line_of(ov.cursor)
        w(f"void {fn}(::Engine::Reflect::Call& c) {{")
        if e.kind == "Class":
            callee = lambda args: f"::Engine::MakeRef<{q}>({', '.join(args)})"
            push = lambda expr: f"{{ auto made = {expr}; c.PushObject(made.Get(), ::Engine::Reflect::TypeOf<{q}>()); }}"
        else:
            callee = lambda args: f"{q}({', '.join(args)})"
            push = lambda expr: f"{{ const {q} made = {expr}; c.PushStruct(&made, ::Engine::Reflect::TypeOf<{q}>()); }}"
        call_body(w, ov, callee, push)
        w("}")
        w("#line default")
        ov.sig_types = [p.spelled + ("*" if p.object_ref else "") for p in ov.params]
        ctor_rows.append((fn, ov))
    implicit_ctor = getattr(e, "implicit_ctor", False) and e.kind in ("Class", "Struct")
    if implicit_ctor:
        fn = f"C_{tid}_default"
        w(f"void {fn}(::Engine::Reflect::Call& c) {{")
        w(f"    if constexpr (std::is_default_constructible_v<{q}> && !std::is_abstract_v<{q}>) {{")
        if e.kind == "Class":
            w(f"        auto made = ::Engine::MakeRef<{q}>();")
            w(f"        c.PushObject(made.Get(), ::Engine::Reflect::TypeOf<{q}>());")
        else:
            w(f"        const {q} made{{}};")
            w(f"        c.PushStruct(&made, ::Engine::Reflect::TypeOf<{q}>());")
        w("    } else { (void)c; }")
        w("}")
    # Properties
    prop_rows = []
    for pi, p in enumerate(e.properties):
        if p["stored"] is not None and not p["field"] and (p["setter"] is None or p["static"]):
            fail(p["cursor"], f"{q}::{p['cpp']}: a STORED property needs a setter and an instance")
        g = f"G_{tid}_{pi}"
        s = None
        w.line_of(p["cursor"])
        w(f"void {g}(::Engine::Reflect::Call& c) {{")
        if p["field"]:
            target = f"{q}::{p['cpp']}" if p["static"] else f"::Engine::Reflect::SelfOf<{q}>(c)->{p['cpp']}"
            if p["static"]:
                w(f"    ::Engine::Reflect::GetField(c, {target});")
            else:
                w(f"    ::Engine::Reflect::GetField(c, {target});")
        else:
            if p["static"]:
                w(f"    ::Engine::Reflect::Return(c, {q}::{p['cpp']}());")
            else:
                w(f"    ::Engine::Reflect::Return(c, ::Engine::Reflect::SelfOf<{q}>(c)->{p['cpp']}());")
        w("}")
        if p["field"] and not p.get("readonly"):
            s = f"S_{tid}_{pi}"
            w(f"void {s}(::Engine::Reflect::Call& c) {{")
            target = f"{q}::{p['cpp']}" if p["static"] else f"::Engine::Reflect::SelfOf<{q}>(c)->{p['cpp']}"
            w(f"    ::Engine::Reflect::SetField(c, {target});")
            w("}")
        elif not p["field"] and p["setter"] is not None:
            s = f"S_{tid}_{pi}"
            setter = p["setter"]
            sp = collect_params(setter)[0]
            w.line_of(setter)
            w(f"void {s}(::Engine::Reflect::Call& c) {{")
            if p["static"]:
                w(f"    {q}::{p['cpp']}({arg_expr(sp)});")
            else:
                w(f"    ::Engine::Reflect::SelfOf<{q}>(c)->{p['cpp']}({arg_expr(sp)});")
            w("}")
        w("#line default")
        addr = "nullptr"
        if p["field"]:
            addr = f"A_{tid}_{pi}"
            if p["static"]:
                w(f"void* {addr}(void*) {{ return const_cast<void*>(static_cast<const void*>(&{q}::{p['cpp']})); }}")
            elif e.kind == "Class":
                w(f"void* {addr}(void* s) {{ return const_cast<void*>(static_cast<const void*>(&static_cast<{q}*>(static_cast<::Engine::Object*>(s))->{p['cpp']})); }}")
            else:
                w(f"void* {addr}(void* s) {{ return const_cast<void*>(static_cast<const void*>(&static_cast<{q}*>(s)->{p['cpp']})); }}")
        prop_rows.append((p, g, s, addr))

    # Tables
    def params_array(name, types):
        refs = ", ".join(f"::Engine::Reflect::TypeRefOf<{t}>()" for t in types) or "nullptr"
        w(f"constexpr const ::Engine::Reflect::TypeRef* {name}[] = {{{refs}}};")

    def sig_text(mname, ov):
        names = ", ".join(short_type(t) for t in ov.sig_types)
        return cstr(f"{mname}({names})")

    def result_ref(ov):
        r = ov.result
        if r is None or r.get_canonical().kind == T.VOID:
            return "::Engine::Reflect::TypeRefOf<void>()"
        if r.kind == T.LVALUEREFERENCE and is_object_record(r.get_pointee()):
            return f"::Engine::Reflect::TypeRefOf<{spell(r)}*>()"
        return f"::Engine::Reflect::TypeRefOf<{spell(r)}>()"

    def overload_rows(prefix, rows, mname):
        out = []
        for k, (fn, ov) in enumerate(rows):
            pa = f"{prefix}_p{k}"
            params_array(pa, ov.sig_types)
            count = len(ov.sig_types)
            min_args = ov.min_args + (1 if getattr(ov, "member_operator", False) else 0)
            if getattr(ov, "operator", None):
                min_args = count
            result = result_ref(ov) if not ov.ctor else "::Engine::Reflect::TypeRefOf<void>()"
            out.append(f"{{&{fn}, {pa}, {count}, {min_args}, {'true' if ov.variadic else 'false'}, {result}, {sig_text(mname, ov)}}}")
        w(f"constexpr ::Engine::Reflect::Overload {prefix}[] = {{{', '.join(out)}}};")

    methods_out = []
    for mi, (mname, m, rows) in enumerate(method_rows):
        prefix = f"O_{tid}_{mi}"
        overload_rows(prefix, rows, mname)
        flags = " | ".join(["0"] + ["::Engine::Reflect::" + f for f in m["flags"]])
        methods_out.append(f"{{{cstr(mname)}, {prefix}, {len(rows)}, static_cast<std::uint8_t>({flags})}}")
    if methods_out:
        w(f"constexpr ::Engine::Reflect::Method MT_{tid}[] = {{{', '.join(methods_out)}}};")
    ctor_ref = "nullptr"
    if ctor_rows or implicit_ctor:
        rows = list(ctor_rows)
        prefix = f"CO_{tid}"
        if implicit_ctor:
            w(f"constexpr const ::Engine::Reflect::TypeRef* {prefix}_pd[] = {{nullptr}};")
            extra = f"{{&C_{tid}_default, {prefix}_pd, 0, 0, false, ::Engine::Reflect::TypeRefOf<void>(), {cstr(e.name + '()')}}}"
        else:
            extra = None
        out = []
        for k, (fn, ov) in enumerate(rows):
            pa = f"{prefix}_p{k}"
            params_array(pa, ov.sig_types)
            out.append(f"{{&{fn}, {pa}, {len(ov.sig_types)}, {ov.min_args}, {'true' if ov.variadic else 'false'}, ::Engine::Reflect::TypeRefOf<void>(), {sig_text(e.name, ov)}}}")
        if extra:
            out.append(extra)
        w(f"constexpr ::Engine::Reflect::Overload {prefix}[] = {{{', '.join(out)}}};")
        w(f"constexpr ::Engine::Reflect::Method CM_{tid}{{{cstr(e.name)}, {prefix}, {len(out)}, ::Engine::Reflect::kStatic}};")
        if implicit_ctor and not ctor_rows:
            ctor_ref = f"(std::is_default_constructible_v<{q}> && !std::is_abstract_v<{q}>) ? &CM_{tid} : nullptr"
        else:
            ctor_ref = f"&CM_{tid}"
    props_out = []
    for p, g, s, addr in prop_rows:
        flags = ["0"]
        if p["static"]:
            flags.append("::Engine::Reflect::kStatic")
        if p["field"]:
            flags.append("::Engine::Reflect::kField")
        if p["stored"] is not None:
            flags.append("::Engine::Reflect::kStored")
        if s is None:
            flags.append("::Engine::Reflect::kReadOnly")
        t = spell(p["type"])
        stored = cstr(p["stored"]) if p["stored"] is not None else "nullptr"
        props_out.append(f"{{{cstr(p['name'])}, ::Engine::Reflect::TypeRefOf<{t}>(), &{g}, {('&' + s) if s else 'nullptr'}, {('&' + addr) if addr != 'nullptr' else 'nullptr'}, {stored}, static_cast<std::uint8_t>({' | '.join(flags)})}}")
    if props_out:
        w(f"constexpr ::Engine::Reflect::Property PT_{tid}[] = {{{', '.join(props_out)}}};")
    if e.items:
        items = ", ".join(f"{{{cstr(n)}, {v}}}" for n, v in e.items)
        w(f"constexpr ::Engine::Reflect::EnumItem IT_{tid}[] = {{{items}}};")
    base_name = e.base if isinstance(e.base, str) else (qualified(e.base) if e.base is not None else None)
    base = f"&::Engine::Reflect::TypeOf<{base_name}>" if base_name is not None else "nullptr"
    outer = f"&::Engine::Reflect::TypeOf<{e.outer.q}>" if e.outer is not None else "nullptr"
    kind = {"Class": "Class", "Struct": "Struct", "Enum": "Enum", "Static": "Static"}[e.kind]
    langs = " | ".join(["0"] + e.languages)
    if e.kind == "Struct":
        value_ops = (f"sizeof({q}), alignof({q}), ::Engine::Reflect::DefaultConstructFor<{q}>(), "
                     f"::Engine::Reflect::CopyFor<{q}>(), &::Engine::Reflect::StructDestroy<{q}>")
    else:
        value_ops = "0, 0, nullptr, nullptr, nullptr"
    # An instance of a template is a base: templates and clones never make one alone.
    create = f"::Engine::Reflect::CreateFor<{q}>()" if e.kind == "Class" and not e.instance else "nullptr"
    is_instance = f"&::Engine::Reflect::IsInstance<{q}>" if e.kind == "Class" else "nullptr"
    w(f"const ::Engine::Reflect::TypeInfo TI_{tid}{{")
    w(f"    {cstr(e.name)}, {cstr(e.full)}, ::Engine::Reflect::TypeKind::{kind}, static_cast<std::uint8_t>({langs}),")
    w(f"    {base}, {outer}, {ctor_ref},")
    w(f"    {('MT_' + tid) if methods_out else 'nullptr'}, {len(methods_out)}, {('PT_' + tid) if props_out else 'nullptr'}, {len(props_out)},")
    w(f"    {('IT_' + tid) if e.items else 'nullptr'}, {len(e.items)}, &typeid({q}),")
    w(f"    {value_ops}, {create}, {is_instance}}};")
    w()
    tables.append(f"&TI_{tid}")


def short_type(spelled):
    s = spelled
    s = re.sub(r"std::chrono::time_point<std::chrono::system_clock.*>>>", "DateTime", s)
    s = re.sub(r"std::(__cxx11::)?basic_string<char(, [^>]*)?>", "string", s)
    s = re.sub(r"\bstd::", "", s)
    s = re.sub(r"\bEngine::", "", s)
    s = s.replace("long long", "int64").replace("unsigned int", "uint").replace("unsigned char", "uint8")
    return s


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--anchor", required=True)
    ap.add_argument("--flags", required=True, help="a file of compiler flags, one a line")
    ap.add_argument("--libclang")
    ap.add_argument("headers", nargs="*")
    a = ap.parse_args()

    lib = a.libclang or next((p for p in LIBCLANG_CANDIDATES if os.path.exists(p)), None)
    if lib:
        ci.Config.set_library_file(lib)

    headers = []
    for h in a.headers:
        with open(h, encoding="utf-8") as f:
            text = f.read()
        if re.search(r"\bSCRIPT\s*\(", text) and not h.endswith("reflect/annotations.h"):
            headers.append(os.path.realpath(h))

    with open(a.flags, encoding="utf-8") as f:
        flags = [l.strip() for l in f.read().split("\n") if l.strip()]
    args = ["-x", "c++", "-std=c++20", "-DKALVET_REFLECT", "-fsyntax-only", "-Wno-everything"] + flags

    entries = []
    if headers:
        source = "".join(f'#include "{h}"\n' for h in headers)
        index = ci.Index.create()
        tu = index.parse("kalvet_reflect_input.cpp", args=args, unsaved_files=[("kalvet_reflect_input.cpp", source)],
                         options=ci.TranslationUnit.PARSE_SKIP_FUNCTION_BODIES)
        bad = [d for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
        if bad:
            for d in bad:
                loc = d.location
                print(f"{loc.file.name if loc.file else '?'}:{loc.line}:{loc.column}: error: {d.spelling}", file=sys.stderr)
            return 1
        aliases = []
        collect_aliases(tu.cursor, set(headers), aliases)
        for entry, tmpl in aliases:
            SUBST.clear()
            SUBST.update(entry.subst)
            collect_class(tmpl, entry)
            entry.ctors = []
            entry.implicit_ctor = False
            SUBST.clear()
            entries.append(entry)
        walk(tu.cursor, set(headers), entries)

    if errors:
        for e in errors:
            print(e, file=sys.stderr)
        return 1

    write_if_changed(os.path.splitext(a.out)[0] + ".names", names_of(entries))
    w = Writer(a.out)
    w("// Generated by tools/reflect from the annotated headers of this folder. Do not edit.")
    w('#include "engine/reflect/generated.h"')
    w()
    for h in headers:
        w(f'#include "{h}"')
    w()
    w("namespace {")
    tables = []
    for e in entries:
        SUBST.clear()
        SUBST.update(e.subst)
        write_type(w, e, tables)
        SUBST.clear()
    if tables:
        w(f"const ::Engine::Reflect::TypeInfo* const kTypes[] = {{{', '.join(tables)}}};")
        w("const bool kRegistered = (::Engine::Reflect::Registry::Add(kTypes), true);")
    w("} // namespace")
    w()
    w("// Named by the library's link options, so that a static link keeps this file and its tables.")
    w(f'extern "C" void {a.anchor}() {{}}')
    write_if_changed(a.out, "\n".join(w.lines) + "\n")
    return 0


def write_if_changed(path, text):
    old = None
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            old = f.read()
    if old != text:
        os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        os.utime(path)  # so that the build sees the step done


def names_of(entries):
    """What scripts can reach, one a line, for the test that looks for each from each language:
    "lua Util.Network.TcpConnecter" for a type, "lua Util.Network.TcpConnecter SendMessage instance"
    (or "static") for a member, "lua Engine.Text Engine.MaskableGraphic base" for its nearest bound
    base. Operators and constructors are left out."""
    lines = []
    instances = {e.q: e.full for e in entries if e.instance}
    for e in entries:
        base = instances.get(e.base) if isinstance(e.base, str) else (
            full_script_name(e.base) if e.base is not None else None)
        langs = [l for l, k in (("lua", "kLua"), ("js", "kJs")) if any(x.endswith(k) for x in e.languages)]
        members = [(n, "static" if "kStatic" in m["flags"] else "instance") for n, m in e.methods.items()
                   if not n.startswith("__")]
        members += [(p["name"], "static" if p["static"] else "instance") for p in e.properties]
        members += [(n, "static") for n, _ in e.items]
        for lang in langs:
            lines.append(f"{lang} {e.full}")
            if base:
                lines.append(f"{lang} {e.full} {base} base")
            lines += [f"{lang} {e.full} {n} {kind}" for n, kind in sorted(set(members))]
    return "".join(l + "\n" for l in lines)


if __name__ == "__main__":
    sys.exit(main())
