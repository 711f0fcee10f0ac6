<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>BackupSetText</name>
    <message>
        <source>the chips&apos; image was not kept with this map backup: an identical one was already kept, and which one was not recorded</source>
        <translation>此映射备份没有保存芯片映像：相同的映像早已保存，但没有记录是哪一个</translation>
    </message>
    <message>
        <source>no map backup of the same date and time</source>
        <translation>没有相同日期和时间的映射备份</translation>
    </message>
    <message>
        <source>no backup set %1</source>
        <translation>没有备份集 %1</translation>
    </message>
    <message>
        <source>%1 names %2 backup sets; give more of the id</source>
        <translation>%1 对应 %2 个备份集；请给出更长的 ID</translation>
    </message>
    <message>
        <source>it lists no %1 file</source>
        <translation>其中没有 %1 文件</translation>
    </message>
    <message>
        <source>%1 is not there</source>
        <translation>%1 不存在</translation>
    </message>
    <message>
        <source>%1 has %2 bytes; %3 were kept</source>
        <translation>%1 有 %2 字节；保存时为 %3 字节</translation>
    </message>
    <message>
        <source>%1 no longer holds what was kept (its SHA-256 differs)</source>
        <translation>%1 已不是保存时的内容（SHA-256 不同）</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 字节</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
</context>
<context>
    <name>BackupsDialog</name>
    <message>
        <source>Backups</source>
        <translation>备份</translation>
    </message>
    <message>
        <source>%1
%2 in all. The program never deletes a backup.</source>
        <translation>%1
共 %2。本程序从不删除备份。</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>备份集</translation>
    </message>
    <message>
        <source>Operation</source>
        <translation>操作</translation>
    </message>
    <message>
        <source>What the cassette held</source>
        <translation>卡带当时的内容</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>not recorded</source>
        <translation>未记录</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation>烧录</translation>
    </message>
    <message>
        <source>Write SRAM</source>
        <translation>写入 SRAM</translation>
    </message>
    <message>
        <source>Cannot be put back: %1</source>
        <translation>无法恢复：%1</translation>
    </message>
    <message>
        <source>No backup sets yet.</source>
        <translation>还没有备份集。</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>恢复</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>CassetteText</name>
    <message>
        <source>1 game</source>
        <translation>1 个游戏</translation>
    </message>
    <message>
        <source>%1 games</source>
        <translation>%1 个游戏</translation>
    </message>
    <message>
        <source>game %1, past the end of the image</source>
        <translation>游戏 %1（超出映像末尾）</translation>
    </message>
    <message>
        <source>game %1, no title</source>
        <translation>游戏 %1（无标题）</translation>
    </message>
    <message>
        <source>nothing that could be read</source>
        <translation>没有可读取的内容</translation>
    </message>
    <message>
        <source>the menu and no games</source>
        <translation>菜单，没有游戏</translation>
    </message>
    <message>
        <source>the menu and %1 (%2)</source>
        <translation>菜单和%1（%2）</translation>
    </message>
    <message>
        <source>one game (%1)</source>
        <translation>一个游戏（%1）</translation>
    </message>
    <message>
        <source>no menu and no game header</source>
        <translation>没有菜单，也没有游戏头</translation>
    </message>
    <message>
        <source>This image is a whole cassette with the menu and no games</source>
        <translation>此映像是整盒卡带，只有菜单，没有游戏</translation>
    </message>
    <message>
        <source>This image is a whole cassette with the menu and %1 (%2)</source>
        <translation>此映像是整盒卡带，含菜单和%1（%2）</translation>
    </message>
    <message>
        <source>This image is one game</source>
        <translation>此映像是一个游戏</translation>
    </message>
    <message>
        <source>This image is neither a game nor a cassette image</source>
        <translation>此映像既不是游戏也不是卡带映像</translation>
    </message>
    <message>
        <source>both flash chips</source>
        <translation>两块闪存芯片</translation>
    </message>
    <message>
        <source>flash chip 0</source>
        <translation>闪存芯片 0</translation>
    </message>
    <message>
        <source>The cassette holds %1.</source>
        <translation>卡带中有：%1。</translation>
    </message>
    <message>
        <source>whatever %1 holds will be replaced.</source>
        <translation>%1 中的内容将全部被替换。</translation>
    </message>
    <message>
        <source>%1 will be replaced.</source>
        <translation>%1 将被替换。</translation>
    </message>
    <message>
        <source>the menu will be replaced.</source>
        <translation>菜单将被替换。</translation>
    </message>
    <message>
        <source>the menu and its game will be replaced.</source>
        <translation>菜单及其游戏将被替换。</translation>
    </message>
    <message>
        <source>the menu and both games will be replaced.</source>
        <translation>菜单和两个游戏都将被替换。</translation>
    </message>
    <message>
        <source>the menu and all %1 games will be replaced.</source>
        <translation>菜单和全部 %1 个游戏都将被替换。</translation>
    </message>
    <message>
        <source>the menu will be replaced; %1 lies on flash chip 1, which this Flash does not erase, but no menu will lead to it.</source>
        <translation>菜单将被替换；%1 位于闪存芯片 1，本次写入不会擦除它，但将没有菜单能进入它。</translation>
    </message>
    <message>
        <source>the menu and %1 of its %2 games (%3) will be replaced; %4 on flash chip 1, which this Flash does not erase, but no menu will lead to it.</source>
        <translation>菜单及其 %2 个游戏中的 %1 个（%3）将被替换；%4。闪存芯片 1 不会被本次写入擦除，但将没有菜单能进入它。</translation>
    </message>
    <message>
        <source>%1 stays</source>
        <translation>%1 留在闪存芯片 1 上</translation>
    </message>
    <message>
        <source>%1 stay</source>
        <translation>%1 留在闪存芯片 1 上</translation>
    </message>
</context>
<context>
    <name>Console</name>
    <message>
        <source>Save Log As...</source>
        <translation>日志另存为...</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>清除日志</translation>
    </message>
    <message>
        <source>Save Log As</source>
        <translation>日志另存为</translation>
    </message>
    <message>
        <source>Log files (*.log *.txt);;All files (*)</source>
        <translation>日志文件 (*.log *.txt);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Cannot save the log to %1: %2</source>
        <translation>无法将日志保存到 %1：%2</translation>
    </message>
</context>
<context>
    <name>DatText</name>
    <message>
        <source>%1: cannot read it: %2</source>
        <translation>%1：无法读取：%2</translation>
    </message>
    <message>
        <source>%1: line %2, column %3: %4</source>
        <translation>%1：第 %2 行第 %3 列：%4</translation>
    </message>
    <message>
        <source>the file holds no XML element</source>
        <translation>文件中没有 XML 元素</translation>
    </message>
    <message>
        <source>not a Logiqx DAT file: the outermost element is &lt;%1&gt;, not &lt;datafile&gt;</source>
        <translation>不是 Logiqx DAT 文件：最外层元素是 &lt;%1&gt;，而不是 &lt;datafile&gt;</translation>
    </message>
    <message>
        <source>game &quot;%1&quot;: a rom without a valid size</source>
        <translation>游戏 &quot;%1&quot;：有一个 rom 没有有效的大小</translation>
    </message>
    <message>
        <source>game &quot;%1&quot;: crc &quot;%2&quot; is not 8 hex digits</source>
        <translation>游戏 &quot;%1&quot;：crc &quot;%2&quot; 不是 8 位十六进制数</translation>
    </message>
    <message>
        <source>game &quot;%1&quot;: sha1 &quot;%2&quot; is not 40 hex digits</source>
        <translation>游戏 &quot;%1&quot;：sha1 &quot;%2&quot; 不是 40 位十六进制数</translation>
    </message>
    <message>
        <source>game &quot;%1&quot;: sha256 &quot;%2&quot; is not 64 hex digits</source>
        <translation>游戏 &quot;%1&quot;：sha256 &quot;%2&quot; 不是 64 位十六进制数</translation>
    </message>
    <message>
        <source>game &quot;%1&quot;: md5 &quot;%2&quot; is not 32 hex digits</source>
        <translation>游戏 &quot;%1&quot;：md5 &quot;%2&quot; 不是 32 位十六进制数</translation>
    </message>
</context>
<context>
    <name>DeviceReport</name>
    <message>
        <source>%1: not a removable drive, passed over.</source>
        <translation>%1：不是可移动驱动器，已跳过。</translation>
    </message>
    <message>
        <source>%1: no T-DRIVER.DMP, passed over.</source>
        <translation>%1：没有 T-DRIVER.DMP，已跳过。</translation>
    </message>
    <message>
        <source>%1: T-DRIVER.DMP cannot be read, passed over.</source>
        <translation>%1：无法读取 T-DRIVER.DMP，已跳过。</translation>
    </message>
    <message>
        <source>%1: the device appeared only now; try again.</source>
        <translation>%1：设备刚刚才出现，请重试。</translation>
    </message>
    <message>
        <source>No removable drive is mounted. Plug in the device and mount its drive (a desktop usually does this by itself); for a device in an unusual place, name its folder with --drive DIR.</source>
        <translation>没有挂载任何可移动驱动器。请插入设备并挂载其驱动器（桌面环境通常会自动完成）；如果设备位于不常见的位置，请用 --drive DIR 指定其文件夹。</translation>
    </message>
    <message>
        <source>No device connected</source>
        <translation>未连接设备</translation>
    </message>
    <message>
        <source>Device: %1 (%2, %3)</source>
        <translation>设备：%1（%2，%3）</translation>
    </message>
    <message>
        <source>Device busy: in use by another program (%1, %2)</source>
        <translation>设备忙：正被另一个程序使用（%1，%2）</translation>
    </message>
    <message>
        <source>T-DRIVER.DMP: no</source>
        <translation>T-DRIVER.DMP：无</translation>
    </message>
    <message>
        <source>T-DRIVER.DMP: cannot be read</source>
        <translation>T-DRIVER.DMP：无法读取</translation>
    </message>
    <message>
        <source>T-DRIVER.DMP: yes</source>
        <translation>T-DRIVER.DMP：有</translation>
    </message>
    <message>
        <source>T-DRIVER.DMP: yes  identity: %1</source>
        <translation>T-DRIVER.DMP：有  标识：%1</translation>
    </message>
    <message>
        <source>  (not used: %1 comes first)</source>
        <translation>  （未使用：%1 优先）</translation>
    </message>
    <message>
        <source>No removable drive was found. Plug in the device: Windows gives it a drive letter (D: or later) under This PC. If no new letter appears, plug it into another USB port. If its letter is listed above as not removable, name it with --drive, for example --drive E:\.</source>
        <translation>未找到可移动驱动器。请插入设备：Windows 会在“此电脑”下为它分配一个驱动器号（D: 或之后的字母）。如果没有出现新的驱动器号，请换一个 USB 端口。如果上面列出它的驱动器号不是可移动驱动器，请用 --drive 指定，例如 --drive E:\。</translation>
    </message>
    <message>
        <source>%1: in use by another program, passed over.</source>
        <translation>%1：正被另一个程序使用，已跳过。</translation>
    </message>
    <message>
        <source>T-DRIVER.DMP: yes  in use by another program</source>
        <translation>T-DRIVER.DMP：有  正被另一个程序使用</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>Choose Folder...</source>
        <translation>选择文件夹...</translation>
    </message>
</context>
<context>
    <name>DumpThread</name>
    <message>
        <source>The device has not answered for %1 s.</source>
        <translation>设备已有 %1 秒没有应答。</translation>
    </message>
    <message>
        <source>The device&apos;s drive refuses writes%1: mount it writable.</source>
        <translation>设备的驱动器拒绝写入%1：请以可写方式挂载。</translation>
    </message>
    <message>
        <source>The device did not answer%1.</source>
        <translation>设备没有应答%1。</translation>
    </message>
    <message>
        <source>Cannot cancel: stopping now would leave the device&apos;s firmware half-written.</source>
        <translation>无法取消：现在停止会使设备的固件只写入一半。</translation>
    </message>
    <message>
        <source>Cannot cancel: stopping now would leave the cassette half-written.</source>
        <translation>无法取消：现在停止会使卡带只写入一半。</translation>
    </message>
    <message>
        <source>No device.</source>
        <translation>没有设备。</translation>
    </message>
    <message>
        <source>The device is in use by another program.</source>
        <translation>设备正被另一个程序使用。</translation>
    </message>
    <message>
        <source>Process %1 holds it.</source>
        <translation>进程 %1 正在占用它。</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>设备：</translation>
    </message>
    <message>
        <source>Do not need update firmware</source>
        <translation>无需更新固件</translation>
    </message>
    <message>
        <source>Not support update firmware for this device</source>
        <translation>不支持更新此设备的固件</translation>
    </message>
    <message>
        <source>Unknown operation %1.</source>
        <translation>未知操作 %1。</translation>
    </message>
    <message>
        <source>it does not exist</source>
        <translation>它不存在</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>它是文件夹</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>它不是普通文件</translation>
    </message>
    <message>
        <source>it is empty</source>
        <translation>它是空的</translation>
    </message>
    <message>
        <source>it cannot be read</source>
        <translation>无法读取它</translation>
    </message>
    <message>
        <source>it has %1 bytes; a map file has exactly %2</source>
        <translation>它有 %1 字节；映射文件正好是 %2 字节</translation>
    </message>
    <message>
        <source>Load rom file error: the map file (%1) cannot be used: %2.</source>
        <translation>加载 ROM 文件出错：映射文件（%1）无法使用：%2。</translation>
    </message>
    <message>
        <source>Load map (%1) %2 bytes.</source>
        <translation>已加载映射（%1）%2 字节。</translation>
    </message>
    <message>
        <source>it has %1 bytes after its copier header; the cassette holds %2</source>
        <translation>拷贝机头之后有 %1 字节；卡带容量为 %2</translation>
    </message>
    <message>
        <source>it has %1 bytes; the cassette holds %2</source>
        <translation>它有 %1 字节；卡带容量为 %2</translation>
    </message>
    <message>
        <source>Load rom file error: the ROM file (%1) cannot be used: %2.</source>
        <translation>加载 ROM 文件出错：ROM 文件（%1）无法使用：%2。</translation>
    </message>
    <message>
        <source>The ROM file starts with a %1-byte copier header; it is skipped.</source>
        <translation>ROM 文件以 %1 字节的拷贝机头开头；该头将被跳过。</translation>
    </message>
    <message>
        <source>Load rom (%1) %2 bytes.</source>
        <translation>已加载 ROM（%1）%2 字节。</translation>
    </message>
    <message>
        <source>The chip was still erasing after %1 status polls.</source>
        <translation>查询状态 %1 次后，芯片仍在擦除。</translation>
    </message>
    <message>
        <source>The chip was still erasing after %1 s, longer than any such chip takes.</source>
        <translation>%1 秒后芯片仍在擦除，超过了此类芯片所需的任何时间。</translation>
    </message>
    <message>
        <source>it is the map file</source>
        <translation>它就是映射文件</translation>
    </message>
    <message>
        <source>it has %1 bytes; a ROM has at least %2 (a map file has 512)</source>
        <translation>它有 %1 字节；ROM 至少有 %2 字节（映射文件为 512 字节）</translation>
    </message>
    <message>
        <source>%1 bytes, no game header found, %2</source>
        <translation>%1 字节，未找到游戏头，%2</translation>
    </message>
    <message>
        <source>The ROM file (%1) is not a game or cassette image (%2); flashed as it is, as asked.</source>
        <translation>ROM 文件（%1）不是游戏或卡带映像（%2）；按要求原样烧录。</translation>
    </message>
    <message>
        <source>Load rom file error: the ROM file (%1) is not a game or cassette image (%2); vantle-cli --force flashes it anyway.</source>
        <translation>加载 ROM 文件出错：ROM 文件（%1）不是游戏或卡带映像（%2）；vantle-cli --force 仍会烧录它。</translation>
    </message>
    <message>
        <source>Nothing was written; the cassette is as it was.</source>
        <translation>未写入任何内容；卡带保持原样。</translation>
    </message>
    <message>
        <source>, &quot;%1&quot;</source>
        <translation>，&quot;%1&quot;</translation>
    </message>
    <message>
        <source>The ROM file does not look like a game or a cassette image: %1.

</source>
        <translation>ROM 文件看起来不像游戏或卡带映像：%1。

</translation>
    </message>
    <message>
        <source>Flash %1 (%2 bytes%3) and the map file %4 into the cassette?

Its flash chips and map areas are erased first.</source>
        <translation>将 %1（%2 字节%3）和映射文件 %4 烧录到卡带中吗？

会先擦除其闪存芯片和映射区。</translation>
    </message>
    <message>
        <source> No backup of what they hold now is kept.</source>
        <translation> 不会保留其现有内容的备份。</translation>
    </message>
    <message>
        <source> What they hold now is backed up first, in %1.</source>
        <translation> 其现有内容会先备份到 %1。</translation>
    </message>
    <message>
        <source>The ROM file is not a game or cassette image (%1); flashed as it is, as asked.</source>
        <translation>ROM 文件不是游戏或卡带映像（%1）；按要求原样烧录。</translation>
    </message>
    <message>
        <source>Not flashed: the answer was No. Nothing was written; the cassette is as it was.</source>
        <translation>未烧录：回答为“否”。未写入任何内容；卡带保持原样。</translation>
    </message>
    <message>
        <source>The map areas hold the new map</source>
        <translation>映射区中是新的映射</translation>
    </message>
    <message>
        <source>The map areas may be partly erased</source>
        <translation>映射区可能已被部分擦除</translation>
    </message>
    <message>
        <source>The map areas do not hold the new map</source>
        <translation>映射区中不是新的映射</translation>
    </message>
    <message>
        <source>the ROM is as it was</source>
        <translation>ROM 保持原样</translation>
    </message>
    <message>
        <source>chips 0 and 1 may be partly erased</source>
        <translation>芯片 0 和 1 可能已被部分擦除</translation>
    </message>
    <message>
        <source>chip 0 may be partly erased</source>
        <translation>芯片 0 可能已被部分擦除</translation>
    </message>
    <message>
        <source>chips 0 and 1 are erased</source>
        <translation>芯片 0 和 1 已被擦除</translation>
    </message>
    <message>
        <source>chip 0 is erased</source>
        <translation>芯片 0 已被擦除</translation>
    </message>
    <message>
        <source>chips 0 and 1 are erased and hold the new image up to %1</source>
        <translation>芯片 0 和 1 已被擦除，新映像已写到 %1</translation>
    </message>
    <message>
        <source>chip 0 is erased and holds the new image up to %1</source>
        <translation>芯片 0 已被擦除，新映像已写到 %1</translation>
    </message>
    <message>
        <source>the new image is written but did not check out</source>
        <translation>新映像已写入，但校验未通过</translation>
    </message>
    <message>
        <source>the cassette holds the new image, not checked</source>
        <translation>卡带中是新映像（未校验）</translation>
    </message>
    <message>
        <source>the ROM holds the new image</source>
        <translation>ROM 中是新映像</translation>
    </message>
    <message>
        <source> Run Flash again (no backup of what the cassette held was kept).</source>
        <translation> 请再次烧录（没有保留卡带原来内容的备份）。</translation>
    </message>
    <message>
        <source>%1; %2.</source>
        <translation>%1；%2。</translation>
    </message>
    <message>
        <source>Write Map file.</source>
        <translation>写入映射文件。</translation>
    </message>
    <message>
        <source>Write Map success.</source>
        <translation>写入映射成功。</translation>
    </message>
    <message>
        <source>Write Map error.</source>
        <translation>写入映射出错。</translation>
    </message>
    <message>
        <source>The ROM is not written.</source>
        <translation>ROM 未写入。</translation>
    </message>
    <message>
        <source>There is an error in the flash process.</source>
        <translation>烧录过程中出错。</translation>
    </message>
    <message>
        <source>Flash rom file.</source>
        <translation>烧录 ROM 文件。</translation>
    </message>
    <message>
        <source>Flash rom success.</source>
        <translation>烧录 ROM 成功。</translation>
    </message>
    <message>
        <source>Flash success.</source>
        <translation>烧录成功。</translation>
    </message>
    <message>
        <source>Flash rom error.</source>
        <translation>烧录 ROM 出错。</translation>
    </message>
    <message>
        <source>Cannot back up the map areas: the device did not answer%1.</source>
        <translation>无法备份映射区：设备没有应答%1。</translation>
    </message>
    <message>
        <source>Cannot back up the map areas: three reads gave three different answers.</source>
        <translation>无法备份映射区：三次读取得到三个不同的结果。</translation>
    </message>
    <message>
        <source>Two reads of the map areas differed; a third read settled it.</source>
        <translation>映射区的两次读取结果不同；第三次读取确定了结果。</translation>
    </message>
    <message>
        <source>Back up the flash chips,please wait...</source>
        <translation>正在备份闪存芯片，请稍候...</translation>
    </message>
    <message>
        <source>Cannot back up the flash chips: the device did not answer at %1%2.</source>
        <translation>无法备份闪存芯片：设备在 %1 处没有应答%2。</translation>
    </message>
    <message>
        <source>Cannot back up the flash chips: three reads at %1 gave three different answers.</source>
        <translation>无法备份闪存芯片：在 %1 处的三次读取得到三个不同的结果。</translation>
    </message>
    <message>
        <source>Two reads of the cassette at %1 differed; a third read settled it.</source>
        <translation>在 %1 处对卡带的两次读取结果不同；第三次读取确定了结果。</translation>
    </message>
    <message>
        <source>Cannot back up the map areas: %1</source>
        <translation>无法备份映射区：%1</translation>
    </message>
    <message>
        <source>Map areas backed up to %1</source>
        <translation>映射区已备份到 %1</translation>
    </message>
    <message>
        <source>Flash chips 0 and 1 (%1 MB)</source>
        <translation>闪存芯片 0 和 1（%1 MB）</translation>
    </message>
    <message>
        <source>Flash chip 0 (%1 MB)</source>
        <translation>闪存芯片 0（%1 MB）</translation>
    </message>
    <message>
        <source>%1 already backed up in %2.</source>
        <translation>%1 已备份在 %2 中。</translation>
    </message>
    <message>
        <source>Cannot back up the flash chips: %1</source>
        <translation>无法备份闪存芯片：%1</translation>
    </message>
    <message>
        <source>%1 backed up to %2.</source>
        <translation>%1 已备份到 %2。</translation>
    </message>
    <message>
        <source>Erase map,please wait...</source>
        <translation>正在擦除映射，请稍候...</translation>
    </message>
    <message>
        <source>Erase map failed: the erase command did not reach the device%1.</source>
        <translation>擦除映射失败：擦除命令没有到达设备%1。</translation>
    </message>
    <message>
        <source>Erasing the map areas</source>
        <translation>正在擦除映射区</translation>
    </message>
    <message>
        <source>Erase map failed.</source>
        <translation>擦除映射失败。</translation>
    </message>
    <message>
        <source>Erase chip success.</source>
        <translation>擦除芯片成功。</translation>
    </message>
    <message>
        <source>Flash map,please wait...</source>
        <translation>正在烧录映射，请稍候...</translation>
    </message>
    <message>
        <source>Flash map failed: the device did not take the request%1.</source>
        <translation>烧录映射失败：设备没有接受请求%1。</translation>
    </message>
    <message>
        <source>Flash finished.</source>
        <translation>烧录完成。</translation>
    </message>
    <message>
        <source>Check map,please wait...</source>
        <translation>正在校验映射，请稍候...</translation>
    </message>
    <message>
        <source>Check map failed: the device did not answer%1.</source>
        <translation>校验映射失败：设备没有应答%1。</translation>
    </message>
    <message>
        <source>Check map success.</source>
        <translation>校验映射成功。</translation>
    </message>
    <message>
        <source>Check finished.</source>
        <translation>校验完成。</translation>
    </message>
    <message>
        <source>Erase chip,please wait...</source>
        <translation>正在擦除芯片，请稍候...</translation>
    </message>
    <message>
        <source>Erase chip failed: the erase command for chip %1 did not reach the device%2.</source>
        <translation>擦除芯片失败：芯片 %1 的擦除命令没有到达设备%2。</translation>
    </message>
    <message>
        <source>Erasing flash chip 0</source>
        <translation>正在擦除闪存芯片 0</translation>
    </message>
    <message>
        <source>Erasing flash chip 1</source>
        <translation>正在擦除闪存芯片 1</translation>
    </message>
    <message>
        <source>Erase chip failed.</source>
        <translation>擦除芯片失败。</translation>
    </message>
    <message>
        <source>Flash rom,please wait...</source>
        <translation>正在烧录 ROM，请稍候...</translation>
    </message>
    <message>
        <source>Flash rom failed at %1: the device did not take the request%2.</source>
        <translation>在 %1 处烧录 ROM 失败：设备没有接受请求%2。</translation>
    </message>
    <message>
        <source>Check flash,please wait...</source>
        <translation>正在校验烧录内容，请稍候...</translation>
    </message>
    <message>
        <source>Check flash failed at %1: the device did not answer%2.</source>
        <translation>在 %1 处校验失败：设备没有应答%2。</translation>
    </message>
    <message>
        <source>Check flash success.</source>
        <translation>校验烧录内容成功。</translation>
    </message>
    <message>
        <source>The old file is gone; the new one is kept as %1.</source>
        <translation>旧文件已不在；新文件保存为 %1。</translation>
    </message>
    <message>
        <source>The drive does not support uncached reads; each reply is read after dropping its cached copy.</source>
        <translation>该驱动器不支持无缓存读取；每个应答都会在丢弃其缓存副本后再读取。</translation>
    </message>
    <message>
        <source>Initial menu failed. please try agian.</source>
        <translation>初始化菜单失败，请重试。</translation>
    </message>
    <message>
        <source>Power Cassette locked,please reinsert cassette or usb cable.</source>
        <translation>卡带已锁定，请重新插入卡带或 USB 线。</translation>
    </message>
    <message>
        <source>Flash0 id:</source>
        <translation>Flash0 ID：</translation>
    </message>
    <message>
        <source>Flash1 id:</source>
        <translation>Flash1 ID：</translation>
    </message>
    <message>
        <source>Dump map to: </source>
        <translation>映射导出到：</translation>
    </message>
    <message>
        <source>Read error in the map areas: the device did not answer%1. Nothing was saved.</source>
        <translation>读取映射区出错：设备没有应答%1。未保存任何内容。</translation>
    </message>
    <message>
        <source>Read error in the map areas: three reads gave three different answers. Nothing was saved.</source>
        <translation>读取映射区出错：三次读取得到三个不同的结果。未保存任何内容。</translation>
    </message>
    <message>
        <source>Cannot write file %1%2.</source>
        <translation>无法写入文件 %1%2。</translation>
    </message>
    <message>
        <source>Save file to:</source>
        <translation>保存到：</translation>
    </message>
    <message>
        <source>Dump to: </source>
        <translation>导出到：</translation>
    </message>
    <message>
        <source>1 chunk</source>
        <translation>1 个数据块</translation>
    </message>
    <message>
        <source>%1 chunks</source>
        <translation>%1 个数据块</translation>
    </message>
    <message>
        <source>Cannot read the menu: the device did not answer%1.</source>
        <translation>无法读取菜单：设备没有应答%1。</translation>
    </message>
    <message>
        <source>No menu found,maybe it&apos;s a simple game cartridge.</source>
        <translation>未找到菜单，可能是普通的游戏卡带。</translation>
    </message>
    <message numerus="yes">
        <source>Find %n games.</source>
        <translation>
            <numerusform>找到 %n 个游戏。</numerusform>
        </translation>
    </message>
    <message>
        <source>The menu lists no entries; nothing was saved.</source>
        <translation>菜单中没有条目；未保存任何内容。</translation>
    </message>
    <message>
        <source>Game %1 address: %2</source>
        <translation>游戏 %1 地址：%2</translation>
    </message>
    <message>
        <source>Game %1 size: %2</source>
        <translation>游戏 %1 大小：%2</translation>
    </message>
    <message>
        <source>Game %1 save: %2</source>
        <translation>游戏 %1 存档：%2</translation>
    </message>
    <message>
        <source>Game %1 starts past the end of the cassette (bank %2); it is not dumped.</source>
        <translation>游戏 %1 的起点超出了卡带末尾（存储体 %2）；不导出。</translation>
    </message>
    <message>
        <source>Game %1 is listed with size 0; no file is saved for it.</source>
        <translation>游戏 %1 的大小登记为 0；不为它保存文件。</translation>
    </message>
    <message>
        <source>Game %1 reaches past the end of the cassette; only its first %2 KB are dumped, into a file marked .partial.</source>
        <translation>游戏 %1 超出了卡带末尾；只导出其前 %2 KB，存入标有 .partial 的文件。</translation>
    </message>
    <message>
        <source>Not every game could be saved whole.</source>
        <translation>并非所有游戏都能完整保存。</translation>
    </message>
    <message>
        <source>Dumping %1 ...</source>
        <translation>正在导出 %1 ...</translation>
    </message>
    <message>
        <source>Cannot dump %1 KB from bank %2: that reaches past the end of the cassette.</source>
        <translation>无法从存储体 %2 导出 %1 KB：这会超出卡带末尾。</translation>
    </message>
    <message>
        <source>Read error at %1: the device did not answer%2. Nothing was saved.</source>
        <translation>在 %1 处读取出错：设备没有应答%2。未保存任何内容。</translation>
    </message>
    <message>
        <source>Read error at %1: three reads gave three different answers. Nothing was saved.</source>
        <translation>在 %1 处读取出错：三次读取得到三个不同的结果。未保存任何内容。</translation>
    </message>
    <message>
        <source>Two reads at %1 differed; a third read settled it.</source>
        <translation>在 %1 处的两次读取结果不同；第三次读取确定了结果。</translation>
    </message>
    <message>
        <source>Dump rom success.</source>
        <translation>导出 ROM 成功。</translation>
    </message>
    <message>
        <source>Save rom to file %1(%2 bytes)</source>
        <translation>ROM 已保存到文件 %1（%2 字节）</translation>
    </message>
    <message>
        <source>Dump sram to: </source>
        <translation>SRAM 导出到：</translation>
    </message>
    <message>
        <source>Read sram failed at %1: the device did not answer%2.</source>
        <translation>在 %1 处读取 SRAM 失败：设备没有应答%2。</translation>
    </message>
    <message>
        <source>Read sram failed at %1: three reads gave three different answers. Nothing was saved.</source>
        <translation>在 %1 处读取 SRAM 失败：三次读取得到三个不同的结果。未保存任何内容。</translation>
    </message>
    <message>
        <source>Two reads of the save memory at %1 differed; a third read settled it.</source>
        <translation>在 %1 处对存档存储器的两次读取结果不同；第三次读取确定了结果。</translation>
    </message>
    <message>
        <source>Save file error: %1%2</source>
        <translation>保存文件出错：%1%2</translation>
    </message>
    <message>
        <source>Save file success.</source>
        <translation>保存文件成功。</translation>
    </message>
    <message>
        <source>File CRC: 0x</source>
        <translation>文件 CRC：0x</translation>
    </message>
    <message>
        <source>Write sram from: </source>
        <translation>写入 SRAM 的文件：</translation>
    </message>
    <message>
        <source>it has %1 bytes; a save is %2</source>
        <translation>它有 %1 字节；存档为 %2 字节</translation>
    </message>
    <message>
        <source>Load sram file error: the save file (%1) cannot be used: %2.</source>
        <translation>加载 SRAM 文件出错：存档文件（%1）无法使用：%2。</translation>
    </message>
    <message>
        <source>Nothing was written; the save memory is as it was.</source>
        <translation>未写入任何内容；存档存储器保持原样。</translation>
    </message>
    <message>
        <source>Load sram %1 bytes.</source>
        <translation>已加载 SRAM %1 字节。</translation>
    </message>
    <message>
        <source>The save file is shorter than the save memory (%1 bytes): bytes %2 to %3 keep their old contents.</source>
        <translation>存档文件比存档存储器（%1 字节）短：第 %2 到 %3 字节保留原来的内容。</translation>
    </message>
    <message>
        <source>Write %1 (%2 bytes) into the cassette&apos;s save memory?

The saves it holds now are overwritten.</source>
        <translation>将 %1（%2 字节）写入卡带的存档存储器吗？

其中现有的存档会被覆盖。</translation>
    </message>
    <message>
        <source> No backup of them is kept.</source>
        <translation> 不会保留它们的备份。</translation>
    </message>
    <message>
        <source> They are backed up first, in %1.</source>
        <translation> 它们会先备份到 %1。</translation>
    </message>
    <message>
        <source>Not written: the answer was No. Nothing was written; the save memory is as it was.</source>
        <translation>未写入：回答为“否”。未写入任何内容；存档存储器保持原样。</translation>
    </message>
    <message>
        <source>Cannot back up the save memory: the device did not answer at %1%2.</source>
        <translation>无法备份存档存储器：设备在 %1 处没有应答%2。</translation>
    </message>
    <message>
        <source>Cannot back up the save memory: three reads at %1 gave three different answers. Nothing was written.</source>
        <translation>无法备份存档存储器：在 %1 处的三次读取得到三个不同的结果。未写入任何内容。</translation>
    </message>
    <message>
        <source>Cannot back up the save memory: %1</source>
        <translation>无法备份存档存储器：%1</translation>
    </message>
    <message>
        <source>Save memory backed up to %1</source>
        <translation>存档存储器已备份到 %1</translation>
    </message>
    <message>
        <source>Write sram failed at %1: the device did not take the request%2.</source>
        <translation>在 %1 处写入 SRAM 失败：设备没有接受请求%2。</translation>
    </message>
    <message>
        <source>Check sram failed at %1: the device did not answer%2.</source>
        <translation>在 %1 处校验 SRAM 失败：设备没有应答%2。</translation>
    </message>
    <message>
        <source>Write sram success.</source>
        <translation>写入 SRAM 成功。</translation>
    </message>
    <message>
        <source>Unlock write...</source>
        <translation>正在解除写保护...</translation>
    </message>
    <message>
        <source>Unlock write error</source>
        <translation>解除写保护出错</translation>
    </message>
    <message>
        <source>Unlock write success</source>
        <translation>解除写保护成功</translation>
    </message>
    <message>
        <source>Check flash id...</source>
        <translation>正在检查闪存 ID...</translation>
    </message>
    <message>
        <source>Flash id not support:</source>
        <translation>不支持的闪存 ID：</translation>
    </message>
    <message>
        <source>Flash id supported.</source>
        <translation>闪存 ID 受支持。</translation>
    </message>
    <message>
        <source>Start Update firmware.</source>
        <translation>开始更新固件。</translation>
    </message>
    <message>
        <source>read serial number error.</source>
        <translation>读取序列号出错。</translation>
    </message>
    <message>
        <source>Three reads of the device&apos;s serial number gave three different answers; nothing was changed.</source>
        <translation>三次读取设备序列号得到三个不同的结果；未做任何更改。</translation>
    </message>
    <message>
        <source>Bootloader not support</source>
        <translation>不支持该引导程序</translation>
    </message>
    <message>
        <source>Try reboot to bootloader please wait....</source>
        <translation>正在尝试重启到引导程序，请稍候....</translation>
    </message>
    <message>
        <source>The device may still be in its boot loader: unplug it and plug it in again.</source>
        <translation>设备可能仍处于引导程序中：请拔下后重新插入。</translation>
    </message>
    <message>
        <source>System reboot, please wait 5 s....</source>
        <translation>系统重启中，请等待 5 秒....</translation>
    </message>
    <message>
        <source>Waiting for the device to restart</source>
        <translation>正在等待设备重启</translation>
    </message>
    <message>
        <source>System reboot....</source>
        <translation>系统重启中....</translation>
    </message>
    <message>
        <source>The device came back at %1, but another program is using it; nothing was sent to it.</source>
        <translation>设备已在 %1 重新出现，但另一个程序正在使用它；未向它发送任何内容。</translation>
    </message>
    <message>
        <source>Nothing was changed, but the device may still be in its boot loader: unplug it and plug it in again.</source>
        <translation>未做任何更改，但设备可能仍处于引导程序中：请拔下后重新插入。</translation>
    </message>
    <message>
        <source>The device did not restart into its boot loader; nothing was changed.</source>
        <translation>设备没有重启到引导程序；未做任何更改。</translation>
    </message>
    <message>
        <source>The device did not come back at %1 within %2 s of its restart.</source>
        <translation>设备重启后 %2 秒内没有在 %1 重新出现。</translation>
    </message>
    <message>
        <source>It showed up at %1 instead, and was sent back to its application. Nothing was changed.</source>
        <translation>它改为出现在 %1，已让它返回正常固件。未做任何更改。</translation>
    </message>
    <message>
        <source>Start update firmware.</source>
        <translation>开始更新固件。</translation>
    </message>
    <message>
        <source>Update init error.</source>
        <translation>更新初始化出错。</translation>
    </message>
    <message>
        <source>Updating...</source>
        <translation>正在更新...</translation>
    </message>
    <message>
        <source>Cannot read the checksum of bank %1: %2</source>
        <translation>无法读取存储体 %1 的校验和：%2</translation>
    </message>
    <message>
        <source>Error Write Firmware: </source>
        <translation>写入固件出错：</translation>
    </message>
    <message>
        <source>Upgrade firmware failed!</source>
        <translation>固件升级失败！</translation>
    </message>
    <message>
        <source>Update success for bank: </source>
        <translation>更新成功的存储体：</translation>
    </message>
    <message>
        <source>The firmware is written, but the device did not take the command to restart into it. Unplug the device and plug it in again.</source>
        <translation>固件已写入，但设备没有接受重启到新固件的命令。请拔下设备后重新插入。</translation>
    </message>
    <message>
        <source>The device is back: %1</source>
        <translation>设备已恢复：%1</translation>
    </message>
    <message>
        <source>The device came back at %1, but another program is using it.</source>
        <translation>设备已在 %1 重新出现，但另一个程序正在使用它。</translation>
    </message>
    <message>
        <source>The device did not come back at %1 within %2 s; if it does not show up, unplug it and plug it in again.</source>
        <translation>设备在 %2 秒内没有在 %1 重新出现；如果它一直不出现，请拔下后重新插入。</translation>
    </message>
    <message>
        <source>Update firmware successful.</source>
        <translation>固件更新成功。</translation>
    </message>
    <message>
        <source>Waiting for the device to come back</source>
        <translation>正在等待设备重新出现</translation>
    </message>
    <message>
        <source>Update the firmware of the device?

The device restarts into its boot loader, its firmware is rewritten, and it restarts again. Do not unplug it until the run has ended.</source>
        <translation>要更新设备的固件吗？

设备会重启到引导程序，重写固件，然后再次重启。在操作结束之前请不要拔下设备。</translation>
    </message>
    <message>
        <source>Not updated: the answer was No. Nothing was changed.</source>
        <translation>未更新：回答为“否”。未做任何更改。</translation>
    </message>
    <message>
        <source> Initial menu, please wait...</source>
        <translation> 正在初始化菜单，请稍候...</translation>
    </message>
    <message>
        <source>Initial menu success.</source>
        <translation>初始化菜单成功。</translation>
    </message>
    <message>
        <source>the menu, its directory and every chunk</source>
        <translation>菜单、其目录和每个数据块</translation>
    </message>
    <message>
        <source>every chunk</source>
        <translation>每个数据块</translation>
    </message>
    <message>
        <source>Not verified: %1 read once.</source>
        <translation>未校验：%1各读取一次。</translation>
    </message>
    <message>
        <source>1 menu read</source>
        <translation>1 次菜单读取</translation>
    </message>
    <message>
        <source>%1 menu reads</source>
        <translation>%1 次菜单读取</translation>
    </message>
    <message>
        <source>Verified: %1 read twice and equal.</source>
        <translation>已校验：%1各读取两次，结果相同。</translation>
    </message>
    <message>
        <source>Verified: %1 read twice; %2 differed, and a third read agreed with one of the two.</source>
        <translation>已校验：%1各读取两次；有 %2 结果不同，第三次读取与其中一次一致。</translation>
    </message>
    <message>
        <source> and </source>
        <translation>和</translation>
    </message>
    <message>
        <source>Cannot read the menu at %1: three reads gave three different answers. Nothing was saved.</source>
        <translation>无法读取 %1 处的菜单：三次读取得到三个不同的结果。未保存任何内容。</translation>
    </message>
    <message>
        <source>Need at least %1.</source>
        <translation>至少需要 %1。</translation>
    </message>
    <message>
        <source>The device is in its boot loader: run Update to finish the firmware update.</source>
        <translation>设备处于引导程序中：请运行“固件更新”以完成固件更新。</translation>
    </message>
    <message>
        <source>Unknown device firmware &quot;%1&quot;: this program works with SFC_KVB05_FW and GEN_KVB05_FW firmware only.</source>
        <translation>未知的设备固件 &quot;%1&quot;：本程序只支持 SFC_KVB05_FW 和 GEN_KVB05_FW 固件。</translation>
    </message>
    <message>
        <source>The cassette does not answer (flash ids %1 and %2): is it inserted?</source>
        <translation>卡带没有应答（闪存 ID %1 和 %2）：是否已插入？</translation>
    </message>
    <message>
        <source>%1 is not the device: its replies do not change with the requests (a copy of the device&apos;s files?).</source>
        <translation>%1 不是设备：它的应答不随请求变化（是设备文件的副本吗？）。</translation>
    </message>
    <message>
        <source>The device&apos;s lock could not be taken%1; nothing was sent to it.</source>
        <translation>无法取得设备的锁%1；未向它发送任何内容。</translation>
    </message>
    <message>
        <source>The run failed.</source>
        <translation>运行失败。</translation>
    </message>
    <message>
        <source>Cancelled. Nothing was saved.</source>
        <translation>已取消。没有保存任何内容。</translation>
    </message>
    <message>
        <source>Cancelled. Nothing was changed.</source>
        <translation>已取消。没有更改任何内容。</translation>
    </message>
    <message>
        <source>The map areas may hold the new map; it could not be read back</source>
        <translation>映射区域可能已包含新的映射，但无法读回</translation>
    </message>
    <message>
        <source>Check error in the map area of chip %1 at offset %2: wrote %3, read %4.</source>
        <translation>芯片 %1 的映射区域在偏移 %2 处校验错误：写入 %3，读出 %4。</translation>
    </message>
    <message>
        <source>Check error at %1 (chip %2): wrote %3, read %4.</source>
        <translation>在 %1 (芯片 %2) 处校验错误：写入 %3，读出 %4。</translation>
    </message>
    <message>
        <source>The cassette holds the new image; the check was stopped.</source>
        <translation>卡带中已是新的映像；校验已停止。</translation>
    </message>
    <message>
        <source>The save memory is written up to %1 and holds its old contents after it; write the save file again (no backup of what it held was kept).</source>
        <translation>存档存储器已写到 %1，之后仍是原来的内容；请再次写入存档文件 (没有保留原内容的备份)。</translation>
    </message>
    <message>
        <source>The save memory is written up to %1 and holds its old contents after it; write the backup %2 to put it back.</source>
        <translation>存档存储器已写到 %1，之后仍是原来的内容；写入备份 %2 即可恢复。</translation>
    </message>
    <message>
        <source>write the save file again</source>
        <translation>请再次写入存档文件</translation>
    </message>
    <message>
        <source>write the backup %1 to put it back</source>
        <translation>写入备份 %1 即可恢复</translation>
    </message>
    <message>
        <source>The save memory may hold the new save; it could not be read back: %1.</source>
        <translation>存档存储器可能已包含新的存档，但无法读回：%1。</translation>
    </message>
    <message>
        <source>Check sram error: the save memory differs from the file at offset %1: wrote %2, read %3.</source>
        <translation>SRAM 校验错误：存档存储器在偏移 %1 处与文件不同：写入 %2，读出 %3。</translation>
    </message>
    <message>
        <source>The save memory does not hold the save file; %1.</source>
        <translation>存档存储器的内容与存档文件不一致；%1。</translation>
    </message>
    <message>
        <source>The device is in its boot loader; its firmware is as it was: run Update again.</source>
        <translation>设备处于引导程序中；固件保持原样：请再次运行更新。</translation>
    </message>
    <message>
        <source>The device is in its boot loader; bank 0 is erased and no bank holds the new firmware yet: run Update again.</source>
        <translation>设备处于引导程序中；bank 0 已擦除，尚无 bank 包含新固件：请再次运行更新。</translation>
    </message>
    <message>
        <source>The device is in its boot loader; banks 1-%1 hold the new firmware, bank 0 is erased: run Update again.</source>
        <translation>设备处于引导程序中；bank 1-%1 已是新固件，bank 0 已擦除：请再次运行更新。</translation>
    </message>
    <message>
        <source>The device is in its boot loader; banks %1-%2 hold the new firmware, bank 0 is erased: run Update again.</source>
        <translation>设备处于引导程序中；bank %1-%2 已是新固件，bank 0 已擦除：请再次运行更新。</translation>
    </message>
    <message>
        <source>There is no folder for backups (%1): name one, or choose to keep none. Nothing was changed.</source>
        <translation>没有用于备份的文件夹 (%1)：请指定一个，或选择不保留备份。未做任何更改。</translation>
    </message>
    <message>
        <source>The device did not answer the resets after the map areas were read%1. The map file %2 is whole: both reads agreed.</source>
        <translation>读取映射区域后设备没有应答复位%1。映射文件 %2 是完整的：两次读取一致。</translation>
    </message>
    <message>
        <source>Backup</source>
        <translation>备份</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>映射</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>写入</translation>
    </message>
    <message>
        <source>Check</source>
        <translation>校验</translation>
    </message>
    <message>
        <source>Put back the backup set %1 (%2 of %3, when the cassette held %4).</source>
        <translation>恢复备份集 %1（%3 的 %2，当时卡带中有：%4）。</translation>
    </message>
    <message>
        <source>The backup set %1 cannot be put back: %2. Nothing was written.</source>
        <translation>无法恢复备份集 %1：%2。没有写入任何内容。</translation>
    </message>
    <message>
        <source>Cannot read what the cassette holds: the device did not answer%1.</source>
        <translation>无法读取卡带的内容：设备没有响应%1。</translation>
    </message>
    <message>
        <source>Put back the backup set %1 (%2, when the cassette held %3)?

</source>
        <translation>要恢复备份集 %1 吗（%2，当时卡带中有：%3）？

</translation>
    </message>
    <message>
        <source> Run Flash again, or put back the backup set %1 (Backups... in the window, or vantle-cli restore %1) to put back what the cassette held.</source>
        <translation> 请重新写入，或恢复备份集 %1 以还原卡带原来的内容（窗口中的“备份...”，或 vantle-cli restore %1）。</translation>
    </message>
    <message>
        <source>Cannot describe the backup set: %1</source>
        <translation>无法保存备份集的说明：%1</translation>
    </message>
    <message>
        <source>Backup set %1 kept: Backups... in the window, or vantle-cli restore %1, puts the cassette back as it was.</source>
        <translation>已保存备份集 %1：窗口中的“备份...”或 vantle-cli restore %1 可将卡带恢复原样。</translation>
    </message>
    <message>
        <source>Saved in %1: %2.</source>
        <translation>已保存到 %1：%2。</translation>
    </message>
    <message>
        <source>1 file</source>
        <translation>1 个文件</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 个文件</translation>
    </message>
    <message>
        <source>Dump 4MB saves the whole cassette, whatever it holds.</source>
        <translation>“导出 4MB”可以保存整盒卡带，无论其中是什么。</translation>
    </message>
    <message>
        <source>the menu</source>
        <translation>菜单</translation>
    </message>
    <message>
        <source>the whole cassette, %1</source>
        <translation>整盒卡带，%1</translation>
    </message>
    <message>
        <source>no game header</source>
        <translation>无游戏头</translation>
    </message>
    <message>
        <source>%1: %2, %3 KB</source>
        <translation>%1：%2，%3 KB</translation>
    </message>
    <message>
        <source>Backup set %1 kept: Backups... in the window, or vantle-cli restore %1, puts the save memory back as it was.</source>
        <translation>已保存备份集 %1：窗口中的“备份...”或 vantle-cli restore %1 可将存档存储器恢复原样。</translation>
    </message>
    <message>
        <source>it is larger than 1 GiB</source>
        <translation>它超过 1 GiB</translation>
    </message>
</context>
<context>
    <name>FrontEnd</name>
    <message>
        <source>Look every saved or flashed image up in the Logiqx XML DAT file FILE (repeatable).</source>
        <translation>在 Logiqx XML DAT 文件 FILE 中查找每个保存或烧录的映像（可重复指定）。</translation>
    </message>
    <message>
        <source>Use DIR as a device drive instead of the system&apos;s removable drives (repeatable; D, E, ... in order).</source>
        <translation>使用 DIR 作为设备驱动器，而不是系统的可移动驱动器（可重复指定；依次为 D、E、...）。</translation>
    </message>
    <message>
        <source>--drive %1: no such folder</source>
        <translation>--drive %1：没有这个文件夹</translation>
    </message>
    <message>
        <source>--drive %1: not a folder</source>
        <translation>--drive %1：不是文件夹</translation>
    </message>
</context>
<context>
    <name>Gui</name>
    <message>
        <source>SFC ROM(*.sfc *.smc);;BIN files (*.bin);;All files (*.*)</source>
        <translation>SFC ROM(*.sfc *.smc);;BIN 文件 (*.bin);;所有文件 (*.*)</translation>
    </message>
    <message>
        <source>SFC MAP(*.map);;All files (*.*)</source>
        <translation>SFC 映射(*.map);;所有文件 (*.*)</translation>
    </message>
    <message>
        <source>SFC SAVE(*.srm *.sav);;BIN files (*.bin);;All files (*.*)</source>
        <translation>SFC 存档(*.srm *.sav);;BIN 文件 (*.bin);;所有文件 (*.*)</translation>
    </message>
    <message>
        <source>Init</source>
        <translation>初始化</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>固件更新</translation>
    </message>
    <message>
        <source>Dump All</source>
        <translation>导出全部游戏</translation>
    </message>
    <message>
        <source>Dump 4MB</source>
        <translation>导出 4MB</translation>
    </message>
    <message>
        <source>Dump Map</source>
        <translation>导出映射</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation>烧录</translation>
    </message>
    <message>
        <source>Read SRAM</source>
        <translation>读取 SRAM</translation>
    </message>
    <message>
        <source>Write SRAM</source>
        <translation>写入 SRAM</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>ROM</source>
        <translation>ROM</translation>
    </message>
    <message>
        <source>SRAM</source>
        <translation>SRAM</translation>
    </message>
    <message>
        <source>Vantle-client</source>
        <translation>Vantle-client</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>For Vantle cassette: Need firmware SFC_KVB05_FW307/GEN_KVB05_FW313 or higher</source>
        <translation>Vantle 卡带需要固件 SFC_KVB05_FW307/GEN_KVB05_FW313 或更高版本</translation>
    </message>
    <message>
        <source>Please initial first.</source>
        <translation>请先初始化。</translation>
    </message>
    <message>
        <source>&gt;Failure!</source>
        <translation>&gt;失败！</translation>
    </message>
    <message>
        <source>&gt;Success!</source>
        <translation>&gt;成功！</translation>
    </message>
    <message>
        <source>A run is in progress: press Update again once it has ended.</source>
        <translation>正在运行操作：请在它结束后再按一次“固件更新”。</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>保存文件</translation>
    </message>
    <message>
        <source>Map File</source>
        <translation>映射文件</translation>
    </message>
    <message>
        <source>ROM File</source>
        <translation>ROM 文件</translation>
    </message>
    <message>
        <source>An operation is still writing or reading the cassette. Quitting during a flash can leave the cassette half-written.

Quit anyway?</source>
        <translation>仍有操作正在读写卡带。在烧录过程中退出可能使卡带只写入一半。

仍要退出吗？</translation>
    </message>
    <message>
        <source>Vantle-client %1 build - </source>
        <translation>Vantle-client %1 构建 - </translation>
    </message>
    <message>
        <source>Save File</source>
        <comment>an open dialog: the file of a cassette&apos;s saves</comment>
        <translation>打开存档文件</translation>
    </message>
    <message>
        <source>Cancelling: waiting for the device to answer.</source>
        <translation>正在取消：等待设备应答。</translation>
    </message>
    <message>
        <source>The device&apos;s firmware is being written: stopping now would leave it half-written.</source>
        <translation>正在写入设备固件：现在停止会使其处于写了一半的状态。</translation>
    </message>
    <message>
        <source>The save memory is being written: stopping now would leave it half-written.</source>
        <translation>正在写入存档存储器：现在停止会使其处于写了一半的状态。</translation>
    </message>
    <message>
        <source>The cassette is being written: stopping now would leave it half-written.</source>
        <translation>正在写入卡带：现在停止会使其处于写了一半的状态。</translation>
    </message>
    <message>
        <source>Backups...</source>
        <translation>备份...</translation>
    </message>
    <message>
        <source>No device found.</source>
        <translation>找不到设备。</translation>
    </message>
    <message>
        <source>Choose the device&apos;s folder? It is used until the window closes, as vantle-client --drive DIR would use it.</source>
        <translation>要选择设备的文件夹吗？在窗口关闭之前都会使用它，就像 vantle-client --drive DIR 一样。</translation>
    </message>
    <message>
        <source>Device Folder</source>
        <translation>设备文件夹</translation>
    </message>
    <message>
        <source>Using %1 as the device&apos;s drive.</source>
        <translation>将 %1 用作设备的驱动器。</translation>
    </message>
</context>
<context>
    <name>Insight</name>
    <message>
        <source>No game header found.</source>
        <translation>未找到游戏头。</translation>
    </message>
    <message>
        <source>Title: &quot;%1&quot;, %2, ROM %3 KB, SRAM %4 KB, %5, version %6</source>
        <translation>标题：&quot;%1&quot;，%2，ROM %3 KB，SRAM %4 KB，%5，版本 %6</translation>
    </message>
    <message>
        <source>checksum OK</source>
        <translation>校验和正确</translation>
    </message>
    <message>
        <source>Warning: the header&apos;s checksum is %1, the image&apos;s is %2.</source>
        <translation>警告：头中的校验和为 %1，而映像的校验和为 %2。</translation>
    </message>
    <message>
        <source>Not in the DAT files</source>
        <translation>不在 DAT 文件中</translation>
    </message>
    <message>
        <source>Matches %1</source>
        <translation>与 %1 一致</translation>
    </message>
    <message numerus="yes">
        <source>The menu lists %n games.</source>
        <translation>
            <numerusform>菜单中列有 %n 个游戏。</numerusform>
        </translation>
    </message>
    <message>
        <source>Slot %1: index %2, bank %3, %4 KB, save %5</source>
        <translation>槽位 %1：索引 %2，存储体 %3，%4 KB，存档 %5</translation>
    </message>
    <message>
        <source>Slot %1 reaches past the end of the cassette.</source>
        <translation>槽位 %1 超出了卡带的末尾。</translation>
    </message>
    <message>
        <source>Map area of chip %1: blank (every byte 0xFF).</source>
        <translation>芯片 %1 的映射区：空白（每个字节都是 0xFF）。</translation>
    </message>
    <message>
        <source>Map area of chip %1: %2 of 256 bytes other than 0xFF, CRC-32 %3.</source>
        <translation>芯片 %1 的映射区：256 个字节中有 %2 个不是 0xFF，CRC-32 %3。</translation>
    </message>
    <message>
        <source>a map file</source>
        <translation>映射文件</translation>
    </message>
    <message>
        <source>the size of a save file</source>
        <translation>存档文件的大小</translation>
    </message>
    <message>
        <source>neither a cassette image, a ROM nor a map file</source>
        <translation>既不是卡带映像，也不是 ROM 或映射文件</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>%1: map file, %2 bytes</source>
        <translation>%1：映射文件，%2 字节</translation>
    </message>
    <message>
        <source>%1: cassette image, %2 bytes</source>
        <translation>%1：卡带映像，%2 字节</translation>
    </message>
    <message>
        <source>%1: ROM image, %2 bytes behind a copier header of %3 bytes (the hashes are the image&apos;s, without it)</source>
        <translation>%1：ROM 映像，%3 字节的拷贝机头之后有 %2 字节（哈希值是不含该头的映像的）</translation>
    </message>
    <message>
        <source>%1: ROM image, %2 bytes</source>
        <translation>%1：ROM 映像，%2 字节</translation>
    </message>
    <message>
        <source>%1: %2 bytes, neither a cassette image, a ROM nor a map file</source>
        <translation>%1：%2 字节，既不是卡带映像，也不是 ROM 或映射文件</translation>
    </message>
    <message>
        <source>CRC-32 %1, MD5 %2, SHA-1 %3, SHA-256 %4</source>
        <translation>CRC-32 %1，MD5 %2，SHA-1 %3，SHA-256 %4</translation>
    </message>
</context>
<context>
    <name>ProgressBar</name>
    <message>
        <source>%1 · %2 s</source>
        <translation>%1 · %2 秒</translation>
    </message>
</context>
<context>
    <name>ProgressText</name>
    <message>
        <source>stalled</source>
        <translation>停滞</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>剩余 %1</translation>
    </message>
</context>
<context>
    <name>SfcHeaderText</name>
    <message>
        <source>other chip</source>
        <translation>其他芯片</translation>
    </message>
    <message>
        <source>custom chip</source>
        <translation>定制芯片</translation>
    </message>
    <message>
        <source>chip 0x%1</source>
        <translation>芯片 0x%1</translation>
    </message>
    <message>
        <source>Japan</source>
        <translation>日本</translation>
    </message>
    <message>
        <source>North America</source>
        <translation>北美</translation>
    </message>
    <message>
        <source>Europe</source>
        <translation>欧洲</translation>
    </message>
    <message>
        <source>Sweden</source>
        <translation>瑞典</translation>
    </message>
    <message>
        <source>Finland</source>
        <translation>芬兰</translation>
    </message>
    <message>
        <source>Denmark</source>
        <translation>丹麦</translation>
    </message>
    <message>
        <source>France</source>
        <translation>法国</translation>
    </message>
    <message>
        <source>Netherlands</source>
        <translation>荷兰</translation>
    </message>
    <message>
        <source>Spain</source>
        <translation>西班牙</translation>
    </message>
    <message>
        <source>Germany</source>
        <translation>德国</translation>
    </message>
    <message>
        <source>Italy</source>
        <translation>意大利</translation>
    </message>
    <message>
        <source>China</source>
        <translation>中国</translation>
    </message>
    <message>
        <source>Indonesia</source>
        <translation>印度尼西亚</translation>
    </message>
    <message>
        <source>South Korea</source>
        <translation>韩国</translation>
    </message>
    <message>
        <source>International</source>
        <translation>国际</translation>
    </message>
    <message>
        <source>Canada</source>
        <translation>加拿大</translation>
    </message>
    <message>
        <source>Brazil</source>
        <translation>巴西</translation>
    </message>
    <message>
        <source>Australia</source>
        <translation>澳大利亚</translation>
    </message>
    <message>
        <source>region 0x%1</source>
        <translation>地区 0x%1</translation>
    </message>
</context>
</TS>
