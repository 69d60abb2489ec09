// Checks the compiled .NET binding against the public header:
//   mono binding_check.exe uvccam.h UvcCam.dll x86|x64
// Every export declared once, cdecl, with the header's argument count and the same width and
// signedness for each argument and result (pointers by what they point at); every callback cdecl
// with the typedefs' arguments; the records laid out as the header lays them out, by the
// marshaller's own sizes and offsets; every numeric constant with the header's value; the
// assembly built for the platform named. Besides uvccam.dll the binding imports only kernel32.dll
// (its loader). Exit 1 and one line per difference when they disagree.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Text;
using System.Text.RegularExpressions;

static class BindingCheck
{
    static readonly List<string> problems = new List<string>();

    static void Problem(string text)
    {
        problems.Add(text);
        Console.WriteLine("MISMATCH " + text);
    }

    // ---- the header ----------------------------------------------------------------------

    class CFunction
    {
        public string Result;
        public List<string> Arguments = new List<string>(); // C type texts, names removed
    }

    class CField
    {
        public string Name;
        public int Offset;
    }

    static readonly Dictionary<string, int> constants = new Dictionary<string, int>();
    static readonly Dictionary<string, CFunction> exports = new Dictionary<string, CFunction>();
    static readonly Dictionary<string, CFunction> callbacks = new Dictionary<string, CFunction>();
    static readonly Dictionary<string, List<CField>> records = new Dictionary<string, List<CField>>();
    static readonly Dictionary<string, int> recordSizes = new Dictionary<string, int>();

    static string WithoutComments(string text)
    {
        text = Regex.Replace(text, @"/\*.*?\*/", " ", RegexOptions.Singleline);
        return Regex.Replace(text, @"//[^\n]*", " ");
    }

    static List<string> ArgumentTypes(string list)
    {
        var types = new List<string>();
        list = list.Trim();
        if (list == "void" || list == "")
            return types;
        foreach (string argument in list.Split(',')) {
            // The last word is the argument's name.
            Match m = Regex.Match(argument.Trim(), @"^(.*?)\s*\b\w+$");
            types.Add(m.Success ? m.Groups[1].Value : argument.Trim());
        }
        return types;
    }

    static int ScalarWidth(string cType)
    {
        switch (Normalise(cType)) {
        case "char": case "uint8_t": case "unsigned char": return 1;
        case "uint16_t": case "wchar_t": return 2;
        case "int32_t": case "uint32_t": return 4;
        case "int64_t": case "uint64_t": case "double": return 8;
        }
        throw new Exception("no width for record field type " + cType);
    }

    static void ReadHeader(string path)
    {
        string text = WithoutComments(File.ReadAllText(path));
        foreach (Match m in Regex.Matches(text, @"\b(UVCCAM_\w+)\s*=\s*(-?\d+)"))
            constants[m.Groups[1].Value] = int.Parse(m.Groups[2].Value);
        foreach (Match m in Regex.Matches(text, @"#define\s+(UVCCAM_\w+)\s+(-?\d+)\s*$",
                                          RegexOptions.Multiline))
            constants[m.Groups[1].Value] = int.Parse(m.Groups[2].Value);
        // Four-character codes: UVCCAM_FOURCC('M', 'J', 'P', 'G'), the first character lowest.
        foreach (Match m in Regex.Matches(text,
                     @"#define\s+(UVCCAM_\w+)\s+UVCCAM_FOURCC\('(.)',\s*'(.)',\s*'(.)',\s*'(.)'\)"))
            constants[m.Groups[1].Value] = m.Groups[2].Value[0] | m.Groups[3].Value[0] << 8 |
                                           m.Groups[4].Value[0] << 16 | m.Groups[5].Value[0] << 24;

        foreach (Match m in Regex.Matches(text,
                     @"UVCCAM_API\s+([\w\s\*]+?)\s*UVCCAM_CALL\s+(\w+)\s*\(([^)]*)\)\s*;")) {
            string name = m.Groups[2].Value;
            if (exports.ContainsKey(name))
                Problem("the header declares " + name + " twice");
            exports[name] = new CFunction { Result = m.Groups[1].Value,
                                            Arguments = ArgumentTypes(m.Groups[3].Value) };
        }
        foreach (Match m in Regex.Matches(text,
                     @"typedef\s+(\w+)\s*\(\s*UVCCAM_CALL\s*\*\s*(\w+)\s*\)\s*\(([^)]*)\)\s*;"))
            callbacks[m.Groups[2].Value] = new CFunction {
                Result = m.Groups[1].Value, Arguments = ArgumentTypes(m.Groups[3].Value) };

        foreach (Match m in Regex.Matches(text,
                     @"typedef\s+struct\s+(\w+)\s*\{([^}]*)\}\s*(\w+)\s*;")) {
            var fields = new List<CField>();
            int offset = 0;
            foreach (Match f in Regex.Matches(m.Groups[2].Value,
                         @"([\w ]+?)\s+(\w+)\s*(?:\[\s*(\w+)\s*\])?\s*;")) {
                int count = 1;
                if (f.Groups[3].Success) {
                    string n = f.Groups[3].Value;
                    count = char.IsDigit(n[0]) ? int.Parse(n) : constants[n];
                }
                int width = ScalarWidth(f.Groups[1].Value);
                offset = (offset + width - 1) / width * width; // natural alignment
                fields.Add(new CField { Name = f.Groups[2].Value, Offset = offset });
                offset += width * count;
            }
            records[m.Groups[3].Value] = fields;
        }
        foreach (Match m in Regex.Matches(text,
                     @"UVCCAM_STATIC_ASSERT\s*\(\s*sizeof\s*\(\s*(\w+)\s*\)\s*==\s*(\d+)"))
            recordSizes[m.Groups[1].Value] = int.Parse(m.Groups[2].Value);
    }

    static string Normalise(string cType)
    {
        return Regex.Replace(cType.Replace("const", " ").Replace("UVCCAM_CALL", " "), @"\s+", " ")
            .Trim();
    }

    // A C type as a shape: "u8", "i32", "f64", "text8", "ptr(u16)", "fn:FrameCallback", ...
    static string CShape(string cType)
    {
        string t = Normalise(cType);
        if (t.EndsWith("*")) {
            string inner = t.Substring(0, t.Length - 1).Trim();
            string pointee = CShape(inner);
            return "ptr(" + pointee + ")";
        }
        switch (t) {
        case "void": return "void";
        case "char": return "char8";
        case "wchar_t": return "char16";
        case "uint8_t": case "unsigned char": return "u8";
        case "uint16_t": return "u16";
        case "int32_t": return "i32";
        case "uint32_t": return "u32";
        case "int64_t": return "i64";
        case "uint64_t": return "u64";
        case "double": return "f64";
        case "HWND": return "handle";
        case "CameraHandle": return "handle";
        }
        if (callbacks.ContainsKey(t))
            return "fn:" + t;
        if (records.ContainsKey(t))
            return "rec:" + t;
        return "unknown C type '" + t + "'";
    }

    // ---- the binding ---------------------------------------------------------------------

    static UnmanagedType? MarshalAsOf(ICustomAttributeProvider item)
    {
        object[] found = item.GetCustomAttributes(typeof(MarshalAsAttribute), false);
        return found.Length == 0 ? (UnmanagedType?)null : ((MarshalAsAttribute)found[0]).Value;
    }

    static string TextShape(UnmanagedType? marshalAs, CharSet charSet)
    {
        if (marshalAs == UnmanagedType.LPWStr)
            return "ptr(char16)";
        if (marshalAs == UnmanagedType.LPStr)
            return "ptr(char8)";
        return charSet == CharSet.Unicode ? "ptr(char16)" : "ptr(char8)";
    }

    static string ManagedShape(Type type, UnmanagedType? marshalAs, CharSet charSet)
    {
        if (type.IsByRef || type.IsArray)
            return "ptr(" + ManagedShape(type.GetElementType(), null, charSet) + ")";
        if (type == typeof(string) || type == typeof(StringBuilder))
            return TextShape(marshalAs, charSet);
        if (type == typeof(IntPtr))
            return "ptr(any)";
        if (type == typeof(void)) return "void";
        if (type == typeof(byte)) return "u8";
        if (type == typeof(sbyte)) return "i8";
        if (type == typeof(ushort)) return "u16";
        if (type == typeof(short)) return "i16";
        if (type == typeof(int)) return "i32";
        if (type == typeof(uint)) return "u32";
        if (type == typeof(long)) return "i64";
        if (type == typeof(ulong)) return "u64";
        if (type == typeof(double)) return "f64";
        if (typeof(Delegate).IsAssignableFrom(type))
            return "fn:" + type.Name;
        if (type.IsValueType && !type.IsPrimitive)
            return "rec:" + type.Name;
        return "unknown .NET type " + type.FullName;
    }

    // An IntPtr stands for any pointer or handle: the marshaller passes it as it is.
    static bool SameShape(string c, string managed)
    {
        if (managed == "ptr(any)")
            return c == "handle" || c.StartsWith("ptr(");
        if (c.StartsWith("ptr(") && managed.StartsWith("ptr("))
            return SameShape(c.Substring(4, c.Length - 5), managed.Substring(4, managed.Length - 5));
        return c == managed;
    }

    static void CompareSignature(string what, CFunction c, MethodInfo method, CharSet charSet)
    {
        ParameterInfo[] parameters = method.GetParameters();
        if (parameters.Length != c.Arguments.Count) {
            Problem(what + ": " + parameters.Length + " arguments, the header has " +
                    c.Arguments.Count);
            return;
        }
        string cResult = CShape(c.Result);
        string result = ManagedShape(method.ReturnType, null, charSet);
        if (!SameShape(cResult, result))
            Problem(what + ": result " + result + ", the header's is " + cResult);
        for (int i = 0; i < parameters.Length; ++i) {
            string cShape = CShape(c.Arguments[i]);
            string shape = ManagedShape(parameters[i].ParameterType, MarshalAsOf(parameters[i]),
                                        charSet);
            if (!SameShape(cShape, shape))
                Problem(what + ": argument " + (i + 1) + " (" + parameters[i].Name + ") is " +
                        shape + ", the header's is " + cShape);
        }
    }

    static void CheckExports(Assembly binding)
    {
        var seen = new Dictionary<string, int>();
        foreach (Type type in binding.GetTypes())
            foreach (MethodInfo method in type.GetMethods(BindingFlags.Public | BindingFlags.NonPublic |
                                                          BindingFlags.Static)) {
                object[] imports = method.GetCustomAttributes(typeof(DllImportAttribute), false);
                if (imports.Length == 0)
                    continue;
                var import = (DllImportAttribute)imports[0];
                string name = import.EntryPoint ?? method.Name;
                // The loader's own calls of the system.
                if (import.Value == "kernel32.dll" && !exports.ContainsKey(name))
                    continue;
                seen[name] = (seen.ContainsKey(name) ? seen[name] : 0) + 1;
                if (import.Value != "uvccam.dll")
                    Problem(name + ": imported from " + import.Value);
                if (import.CallingConvention != CallingConvention.Cdecl)
                    Problem(name + ": " + import.CallingConvention + ", not Cdecl");
                if (!exports.ContainsKey(name)) {
                    Problem(name + ": not an export of the header");
                    continue;
                }
                CompareSignature(name, exports[name], method, import.CharSet);
            }
        foreach (var pair in seen)
            if (pair.Value > 1)
                Problem(pair.Key + ": declared " + pair.Value + " times");
        foreach (string name in exports.Keys)
            if (!seen.ContainsKey(name))
                Problem(name + ": missing from the binding");
    }

    static void CheckCallbacks(Assembly binding)
    {
        foreach (var pair in callbacks) {
            Type type = binding.GetTypes().FirstOrDefault(t => t.Name == pair.Key);
            if (type == null || !typeof(Delegate).IsAssignableFrom(type)) {
                Problem(pair.Key + ": no delegate of that name");
                continue;
            }
            object[] found = type.GetCustomAttributes(typeof(UnmanagedFunctionPointerAttribute),
                                                      false);
            if (found.Length == 0 ||
                ((UnmanagedFunctionPointerAttribute)found[0]).CallingConvention !=
                    CallingConvention.Cdecl)
                Problem(pair.Key + ": not [UnmanagedFunctionPointer(CallingConvention.Cdecl)]");
            CompareSignature(pair.Key, pair.Value, type.GetMethod("Invoke"), CharSet.Ansi);
        }
    }

    static void CheckRecords(Assembly binding)
    {
        foreach (var pair in records) {
            string name = pair.Key;
            Type type = binding.GetTypes().FirstOrDefault(t => t.Name == name);
            if (type == null) {
                Problem(name + ": no record of that name");
                continue;
            }
            StructLayoutAttribute layout = type.StructLayoutAttribute;
            if (layout == null || layout.Value != LayoutKind.Sequential)
                Problem(name + ": not LayoutKind.Sequential");
            int size = Marshal.SizeOf(type);
            if (!recordSizes.ContainsKey(name))
                Problem(name + ": the header asserts no size");
            else if (size != recordSizes[name])
                Problem(name + ": " + size + " bytes, the header's " + recordSizes[name]);
            if (layout != null && layout.Size != size)
                Problem(name + ": StructLayout Size " + layout.Size + ", marshalled " + size);
            FieldInfo[] fields = type.GetFields(BindingFlags.Public | BindingFlags.Instance);
            if (fields.Length != pair.Value.Count) {
                Problem(name + ": " + fields.Length + " fields, the header's " + pair.Value.Count);
                continue;
            }
            for (int i = 0; i < fields.Length; ++i) {
                CField c = pair.Value[i];
                if (fields[i].Name != c.Name) {
                    Problem(name + ": field " + (i + 1) + " is " + fields[i].Name + ", the " +
                            "header's " + c.Name);
                    continue;
                }
                int offset = (int)Marshal.OffsetOf(type, c.Name);
                if (offset != c.Offset)
                    Problem(name + "." + c.Name + ": offset " + offset + ", the header's " +
                            c.Offset);
                if (fields[i].FieldType == typeof(string) &&
                    (layout == null || layout.CharSet != CharSet.Ansi))
                    Problem(name + "." + c.Name + ": a text field of a record that is not ANSI");
            }
        }
    }

    static void CheckConstants(Assembly binding)
    {
        var managed = new Dictionary<string, int>();
        foreach (Type type in binding.GetTypes())
            foreach (FieldInfo field in type.GetFields(BindingFlags.Public | BindingFlags.Static))
                if (field.IsLiteral && field.FieldType == typeof(int) &&
                    field.Name.StartsWith("UVCCAM_"))
                    managed[field.Name] = (int)field.GetRawConstantValue();
        foreach (var pair in constants)
            if (!managed.ContainsKey(pair.Key))
                Problem(pair.Key + ": missing from the binding");
            else if (managed[pair.Key] != pair.Value)
                Problem(pair.Key + ": " + managed[pair.Key] + ", the header's " + pair.Value);
        foreach (string name in managed.Keys)
            if (!constants.ContainsKey(name))
                Problem(name + ": not a constant of the header");
    }

    static void CheckPlatform(Assembly binding, string platform)
    {
        PortableExecutableKinds kinds;
        ImageFileMachine machine;
        binding.ManifestModule.GetPEKind(out kinds, out machine);
        bool fits = platform == "x86"
                        ? (kinds & PortableExecutableKinds.Required32Bit) != 0 &&
                              machine == ImageFileMachine.I386
                        : (kinds & PortableExecutableKinds.Required32Bit) == 0 &&
                              machine == ImageFileMachine.AMD64;
        if (!fits)
            Problem("the binding was not compiled for " + platform + ": " + kinds + ", " + machine);
    }

    static int Main(string[] args)
    {
        if (args.Length != 3 || (args[2] != "x86" && args[2] != "x64")) {
            Console.Error.WriteLine("usage: binding_check.exe uvccam.h UvcCam.dll x86|x64");
            return 2;
        }
        ReadHeader(args[0]);
        if (exports.Count == 0 || callbacks.Count == 0 || records.Count == 0) {
            Console.Error.WriteLine("nothing read from " + args[0]);
            return 2;
        }
        Assembly binding = Assembly.LoadFrom(args[1]);
        CheckExports(binding);
        CheckCallbacks(binding);
        CheckRecords(binding);
        CheckConstants(binding);
        CheckPlatform(binding, args[2]);
        Console.WriteLine("checked " + exports.Count + " exports, " + callbacks.Count +
                          " callbacks, " + records.Count + " records, " + constants.Count +
                          " constants: " + problems.Count + " differences");
        return problems.Count == 0 ? 0 : 1;
    }
}
