-- A session that session.lua saved, opened again headless and exported once more (export.lua):
-- every plug-in as Ardour restores it from the saved session. The export spans the session's
-- one region, the input.
--   reopen.lua SESSION_DIR EXPORT_DIR
-- Any failure ends the script with an error, which makes the interpreter exit non-zero.

local session_dir, export_dir = arg[1], arg[2]
assert(session_dir and export_dir, "missing arguments")
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "export.lua")

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(not backend:isnil(), "no Dummy backend")
backend:set_device_name("Silence")

local name = session_dir:match("([^/]+)/*$")
assert(load_session(session_dir, name), "cannot open the session")

local frames = nil
for route in Session:get_routes():iter() do
  local track = route:to_track()
  if not track:isnil() then
    for region in track:playlist():region_list():iter() do
      frames = region:length():samples()
    end
    for i = 0, 15 do
      local processor = route:nth_plugin(i)
      if processor:isnil() then break end
      -- What the session restored, control by control, as session.lua prints what it set.
      local plugin = processor:to_insert():plugin(0)
      local control = 0
      for c = 0, plugin:parameter_count() - 1 do
        if plugin:parameter_is_control(c) and plugin:parameter_is_input(c) then
          print(string.format("control %d = %.9g", control, ARDOUR.LuaAPI.get_processor_param(processor, control)))
          control = control + 1
        end
      end
    end
  end
end
assert(frames, "the session has no region")

export_session(export_dir, frames)
close_session()
quit()
