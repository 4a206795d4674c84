<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>QObject</name>
    <message>
        <source>Corvane Tessary Free</source>
        <translation>Corvane Tessary Free</translation>
    </message>
</context>
<context>
    <name>CApplyOpDlg</name>
    <message>
        <source>The operation has been stopped!</source>
        <translation>The operation has been stopped!</translation>
    </message>
    <message>
        <source>The partition has been deleted, and its space has been partly overwritten. Please click Close to exit.</source>
        <translation>The partition has been deleted, and its space has been partly overwritten. Please click Close to exit.</translation>
    </message>
</context>
<context>
    <name>confirmMergeWizard</name>
    <message>
        <source>准备应用操作</source>
        <translation>Ready to Apply the Operation</translation>
    </message>
    <message>
        <source>确认新分区信息，并创建新分区的操作</source>
        <translation>Confirm the new partition's settings and the operation that creates it.</translation>
    </message>
    <message>
        <source>改变前的硬盘</source>
        <translation>Hard disk before the change</translation>
    </message>
    <message>
        <source>改变后的硬盘</source>
        <translation>Hard disk after the change</translation>
    </message>
    <message>
        <source>请点击OK合并分区</source>
        <translation>Click OK to merge the partitions.</translation>
    </message>
</context>
<context>
    <name>confirmSplitWizard</name>
    <message>
        <source>准备应用操作</source>
        <translation>Ready to Apply the Operation</translation>
    </message>
    <message>
        <source>确认新分区信息，并创建新分区的操作</source>
        <translation>Confirm the new partition's settings and the operation that creates it.</translation>
    </message>
    <message>
        <source>改变前的硬盘</source>
        <translation>Hard disk before the change</translation>
    </message>
    <message>
        <source>改变后的硬盘</source>
        <translation>Hard disk after the change</translation>
    </message>
    <message>
        <source>分区格式</source>
        <translation>Partition format</translation>
    </message>
    <message>
        <source>请点击OK分割分区</source>
        <translation>Click OK to split the partition.</translation>
    </message>
</context>
<context>
    <name>MergePartitionDlg</name>
    <message>
        <source>合并分区</source>
        <translation>Merge Partitions</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>上一步</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>partitionTypeMergeWizard</name>
    <message>
        <source>分区格式</source>
        <translation>Partition Format</translation>
    </message>
    <message>
        <source>设置分区格式，卷标等分区属性</source>
        <translation>Set the partition's format, volume label and other properties.</translation>
    </message>
    <message>
        <source>请选文件夹用来存放合并过来的分区中的文件</source>
        <translation>Select a folder to hold the merged partition's files.</translation>
    </message>
    <message>
        <source>请点击下一步继续</source>
        <translation>Click Next to continue.</translation>
    </message>
</context>
<context>
    <name>partitionTypeSplitWizard</name>
    <message>
        <source>分区格式</source>
        <translation>Partition Format</translation>
    </message>
    <message>
        <source>设置分区格式，卷标等分区属性</source>
        <translation>Set the partition's format, volume label and other properties.</translation>
    </message>
    <message>
        <source>分区类型: </source>
        <translation>Partition type: </translation>
    </message>
    <message>
        <source>卷标: </source>
        <translation>Volume label: </translation>
    </message>
    <message>
        <source>驱动器号: </source>
        <translation>Drive letter: </translation>
    </message>
    <message>
        <source>逻辑分区: </source>
        <translation>Logical partition: </translation>
    </message>
    <message>
        <source>簇大小: </source>
        <translation>Cluster size: </translation>
    </message>
    <message>
        <source>改变后的硬盘</source>
        <translation>Hard disk after the change</translation>
    </message>
    <message>
        <source>设置新分区的格式</source>
        <translation>Set the format of the new partition</translation>
    </message>
    <message>
        <source>请点击下一步查看新分区设置</source>
        <translation>Click Next to review the new partition's settings.</translation>
    </message>
</context>
<context>
    <name>progressMergeWizard</name>
    <message>
        <source>正在合并分区</source>
        <translation>Merging Partitions...</translation>
    </message>
    <message>
        <source>总进度：</source>
        <translation>Total progress:</translation>
    </message>
    <message>
        <source>当前进度：</source>
        <translation>Current progress:</translation>
    </message>
    <message>
        <source>操作细节</source>
        <translation>Operation details</translation>
    </message>
</context>
<context>
    <name>QWidget</name>
    <message>
        <source>&lt;h3&gt;扩展那个分区&lt;/h3&gt;</source>
        <translation>&lt;h3&gt;Which Partition to Extend&lt;/h3&gt;</translation>
    </message>
    <message>
        <source>  你想要把那个分区扩大?</source>
        <translation>  Which partition do you want to enlarge?</translation>
    </message>
    <message>
        <source>合并分区可能导致数据丢失!建议你在进行合并操作之前，先备份数据!</source>
        <translation>Merging may lose data. Back up your data first!</translation>
    </message>
    <message>
        <source>请选你要扩展的分区</source>
        <translation>Select the partition you want to extend.</translation>
    </message>
    <message>
        <source>请点击下一步设置原分区文件存放位置</source>
        <translation>Click Next to set where the former partition's files will be stored.</translation>
    </message>
    <message>
        <source>&lt;h3&gt;放到哪里&lt;/h3&gt;</source>
        <translation>&lt;h3&gt;Where to Put Them&lt;/h3&gt;</translation>
    </message>
    <message>
        <source>  你想要合并过来的分区文件放到哪个文件夹中?</source>
        <translation>  Which folder should the merged partition's files go into?</translation>
    </message>
    <message>
        <source>请选文件夹用来存放合并过来的分区中的文件</source>
        <translation>Select the folder that will hold the merged partition's files.</translation>
    </message>
    <message>
        <source>请点OK提交合并设置</source>
        <translation>Click OK to submit the merge settings.</translation>
    </message>
    <message>
        <source>&lt;h3&gt;转移那些文件&lt;/h3&gt;</source>
        <translation>&lt;h3&gt;Which Files to Move&lt;/h3&gt;</translation>
    </message>
    <message>
        <source>  你想要把那些文件、文件夹放到新的分区中去?</source>
        <translation>  Which files and folders do you want to put into the new partition?</translation>
    </message>
    <message>
        <source>分割分区可能导致数据丢失，建议你在进行分割操作之前，先备份数据!</source>
        <translation>Splitting may lose data. Back up your data first!</translation>
    </message>
    <message>
        <source>请选择需要转移的文件夹或文件</source>
        <translation>Select the folders or files to move.</translation>
    </message>
    <message>
        <source>请点击下一步设置空闲空间分配方案</source>
        <translation>Click Next to set how the free space is allocated.</translation>
    </message>
</context>
<context>
    <name>selectPartitionMergeWizard</name>
    <message>
        <source>合并哪个分区</source>
        <translation>Which Partition to Merge</translation>
    </message>
    <message>
        <source>你想要合并哪个分区到另一个分区中去？</source>
        <translation>Which partition do you want to merge into another one?</translation>
    </message>
    <message>
        <source>请选择你要合并的分区</source>
        <translation>Select the partition to merge.</translation>
    </message>
    <message>
        <source>请点击下一步设置分区大小</source>
        <translation>Click Next to set the partition size.</translation>
    </message>
</context>
<context>
    <name>selectPartitionSplitWizard</name>
    <message>
        <source>分割哪个分区</source>
        <translation>Which Partition to Split</translation>
    </message>
    <message>
        <source>你想要把哪个分区分割成两个新分区？</source>
        <translation>Which partition do you want to split into two new partitions?</translation>
    </message>
    <message>
        <source>分割分区可能导致数据丢失!建议你在进行分割操作之前，先备份数据!</source>
        <translation>Splitting may lose data. Back up your data first!</translation>
    </message>
    <message>
        <source>请选择你要分割的分区</source>
        <translation>Select the partition to split.</translation>
    </message>
    <message>
        <source>请单击下一步设置转移到新分区的文件</source>
        <translation>Click Next to choose the files to move to the new partition.</translation>
    </message>
</context>
<context>
    <name>setAllocSplitWizard</name>
    <message>
        <source>空闲空间分配</source>
        <translation>Free Space Allocation</translation>
    </message>
    <message>
        <source>你想分配多是空闲空间到你的新分区</source>
        <translation>How much free space do you want to give the new partition?</translation>
    </message>
    <message>
        <source>原分区未分区空间:</source>
        <translation>Unallocated space of the original partition:</translation>
    </message>
    <message>
        <source>新分区未分区空间:</source>
        <translation>Unallocated space of the new partition:</translation>
    </message>
    <message>
        <source>改变后的硬盘</source>
        <translation>Hard disk after the change</translation>
    </message>
    <message>
        <source>设置空闲空间分配方案</source>
        <translation>Set how the free space is allocated</translation>
    </message>
    <message>
        <source>请点击下一步设置分区格式</source>
        <translation>Click Next to set the partition format.</translation>
    </message>
</context>
<context>
    <name>setSpaceMergeWizard</name>
    <message>
        <source>扩展哪个分区</source>
        <translation>Which Partition to Extend</translation>
    </message>
    <message>
        <source>你想要把哪个分区扩大？</source>
        <translation>Which partition do you want to enlarge?</translation>
    </message>
    <message>
        <source>合并分区可能导致数据丢失!建议你在进行合并操作之前，先备份数据!</source>
        <translation>Merging may lose data. Back up your data first!</translation>
    </message>
    <message>
        <source>请选择你要扩展的分区</source>
        <translation>Select the partition to extend.</translation>
    </message>
    <message>
        <source>请点击下一步设置原分区文件存放位置</source>
        <translation>Click Next to choose where the source partition's files will be stored.</translation>
    </message>
</context>
<context>
    <name>setSpaceSplitWizard</name>
    <message>
        <source>转移哪些文件</source>
        <translation>Which Files to Move</translation>
    </message>
    <message>
        <source>你想要把文件、文件夹转移到新分区中去?</source>
        <translation>Which files and folders do you want to move to the new partition?</translation>
    </message>
    <message>
        <source>请选择需要转移的文件夹或文件</source>
        <translation>Select the folders or files to move.</translation>
    </message>
    <message>
        <source>请点击下一步设置空闲空间分配方案</source>
        <translation>Click Next to set how the free space is allocated.</translation>
    </message>
</context>
<context>
    <name>SplitPartitionDlg</name>
    <message>
        <source>分割分区</source>
        <translation>Split Partition</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>上一步</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>startPageMergeWizard</name>
    <message>
        <source>欢迎使用合并分区向导</source>
        <translation>Welcome to the Merge Partition Wizard</translation>
    </message>
    <message>
        <source>本向导将帮助你进行合并分区操作</source>
        <translation>This wizard helps you merge partitions.</translation>
    </message>
    <message>
        <source>在进行操作之前,建议先关闭所有其他应用程序</source>
        <translation>Please close all other applications before you go on.</translation>
    </message>
    <message>
        <source>单击下一步继续</source>
        <translation>Click Next to continue.</translation>
    </message>
</context>
<context>
    <name>startPageSplitWizard</name>
    <message>
        <source>欢迎使用分割分区向导</source>
        <translation>Welcome to the Split Partition Wizard</translation>
    </message>
    <message>
        <source>本向导将帮助你进行分割分区操作</source>
        <translation>This wizard helps you split a partition.</translation>
    </message>
    <message>
        <source>在进行操作之前,建议先关闭所有其他应用程序</source>
        <translation>Please close all other applications before you go on.</translation>
    </message>
    <message>
        <source>单击下一步继续</source>
        <translation>Click Next to continue.</translation>
    </message>
</context>
</TS>
