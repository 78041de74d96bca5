-- A whole Ardour session, headless: a stereo audio track whose only region holds the given WAV
-- file, one plug-in on the track, the session exported as a 32-bit float WAV file (export.lua),
-- saved, then quit.
--   session.lua FORMAT PLUGIN INPUT.wav SESSION_DIR EXPORT_DIR [INDEX=VALUE ...]
-- FORMAT is vst or vst3 (PLUGIN is the plug-in's name) or lv2 (PLUGIN is its URI). INDEX counts
-- the plug-in's controls from 0 as Ardour's Lua API does. Any failure ends the script with an
-- error, which makes the interpreter exit non-zero.

local format, plugin_id, input_path, session_dir, export_dir = arg[1], arg[2], arg[3], arg[4], arg[5]
local plugin_types = { vst = ARDOUR.PluginType.LXVST, vst3 = ARDOUR.PluginType.VST3, lv2 = ARDOUR.PluginType.LV2 }
assert(plugin_types[format], "format must be vst, vst3 or lv2")
assert(plugin_id and input_path and session_dir and export_dir, "missing arguments")

local settings = {}
for i = 6, #arg do
  local index, value = arg[i]:match("^(%d+)=(.+)$")
  assert(index and tonumber(value), "a setting is INDEX=VALUE: " .. arg[i])
  settings[#settings + 1] = { index = tonumber(index), value = tonumber(value) }
end

local function read_file(path)
  local f = assert(io.open(path, "rb"))
  local bytes = f:read("a")
  f:close()
  return bytes
end

-- The "fmt " facts and where the sample data starts, for a 32-bit float WAV file.
local function parse_float_wav(bytes, what)
  assert(bytes:sub(1, 4) == "RIFF" and bytes:sub(9, 12) == "WAVE", what .. ": not a WAV file")
  local pos, fmt, data_offset, data_size = 13, nil, nil, nil
  while pos + 8 <= #bytes + 1 do
    local id, size = bytes:sub(pos, pos + 3), string.unpack("<I4", bytes, pos + 4)
    if id == "fmt " then
      local tag, channels, rate, _, _, bits = string.unpack("<I2I2I4I4I2I2", bytes, pos + 8)
      fmt = { tag = tag, channels = channels, rate = rate, bits = bits }
    elseif id == "data" then
      data_offset, data_size = pos + 8, size
      break
    end
    pos = pos + 8 + size + (size % 2)
  end
  assert(fmt and data_offset, what .. ": no fmt or data chunk")
  assert((fmt.tag == 3 or fmt.tag == 0xFFFE) and fmt.bits == 32, what .. ": not 32-bit float")
  assert(data_offset + data_size - 1 <= #bytes, what .. ": data chunk truncated")
  fmt.data_offset, fmt.frames = data_offset, data_size // (4 * fmt.channels)
  return fmt
end

dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "export.lua")

local input_bytes = read_file(input_path)
local input = parse_float_wav(input_bytes, input_path)
assert(input.channels == 2, input_path .. ": not stereo")
assert(input.frames > 0, input_path .. ": no samples")

-- The Dummy backend: no sound card, no X, no JACK; its inputs stay silent.
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(not backend:isnil(), "no Dummy backend")
backend:set_device_name("Silence")
backend:set_sample_rate(input.rate)
assert(AudioEngine:start(false) == 0, "the audio engine does not start")

local name = session_dir:match("([^/]+)/*$")
assert(create_session(session_dir, name, input.rate), "cannot create the session")
local cfg = Session:cfg()
cfg:set_native_file_header_format(ARDOUR.HeaderFormat.WAVE)
cfg:set_native_file_data_format(ARDOUR.SampleFormat.Float)
-- Nothing but the plug-in may shape the signal: no region fades, no transport declicks.
cfg:set_use_region_fades(false)
cfg:set_use_transport_fades(false)

local tracks = Session:new_audio_track(2, 2, nil, 1, "Mistvale test", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, false)
assert(tracks:size() == 1, "cannot add the track")
local track = tracks:front()

-- The input region: Ardour's Lua API imports no files, but it bounces. A bounce of the empty
-- track gives a region of the right length whose two mono float sources are then filled with
-- the input's samples, bit for bit.
local region = track:bounce_range(0, input.frames, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, "input")
assert(not region:isnil(), "the bounce made no region")
assert(region:length():samples() == input.frames, "the bounced region has the wrong length")
for channel = 0, 1 do
  local path = region:source(channel):to_filesource():path()
  local source = parse_float_wav(read_file(path), path)
  assert(source.channels == 1 and source.frames == input.frames and source.rate == input.rate,
         path .. ": not the bounce expected")
  local samples = {}
  for frame = 0, input.frames - 1 do
    local at = input.data_offset + 4 * (2 * frame + channel)
    samples[#samples + 1] = input_bytes:sub(at, at + 3)
  end
  local f = assert(io.open(path, "r+b"))
  f:seek("set", source.data_offset - 1)
  f:write(table.concat(samples))
  f:close()
end
local audio_region = region:to_audioregion()
audio_region:set_fade_in_active(false)
audio_region:set_fade_out_active(false)
track:playlist():add_region(region, Temporal.timepos_t(0), 1, false)

local plugin_type = plugin_types[format]
local plugin = ARDOUR.LuaAPI.new_plugin(Session, plugin_id, plugin_type, "")
if plugin:isnil() then
  for info in ARDOUR.LuaAPI.list_plugins():iter() do
    if info.type == plugin_type then print("known: " .. info.name .. " " .. info.unique_id) end
  end
  error("Ardour does not know the " .. format .. " plug-in " .. plugin_id)
end
assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "cannot add the plug-in")
for _, setting in ipairs(settings) do
  assert(ARDOUR.LuaAPI.set_processor_param(plugin, setting.index, setting.value),
         "cannot set control " .. setting.index)
end
for _, setting in ipairs(settings) do
  local value = ARDOUR.LuaAPI.get_processor_param(plugin, setting.index)
  print(string.format("control %d = %.9g", setting.index, value))
end

export_session(export_dir, input.frames)

Session:save_state("")
close_session()
quit()
